// The one setting: the directory of datums.s3db, read from the settings file
// as the user wrote it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "lib/location/database_location.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/temp_dir.h"

// Checks how the path of the database file is found. Most tests arrange environment variables and,
// where needed, a settings file in a temporary directory, then compare DatabaseFilePath() with the
// path those should give. The text rules of the setting are checked apart from this, on plain
// strings passed to DatabaseDirectorySetting. The environment belongs to the whole process, so
// variables must be in place before the path is asked for, and a change between two calls is
// expected to show in the second.
TEST(DatabaseLocation, DefaultsToTheXdgDataDirectory) {
  EditorSession session;
  // XDG_DATA_HOME must be set by now, since building a std::string from a null getenv result is
  // undefined.
  EXPECT_EQ(DatabaseFilePath(),
            std::string(getenv("XDG_DATA_HOME")) + "/ellipsoid-editor/datums.s3db");
}

TEST(DatabaseLocation, TheConfiguredDirectoryIsOpened) {
  TempDir elsewhere;
  EditorSession session(elsewhere.Path());
  session.CreateSampleDatabase();
  TfrmSetEllipsoid* form = session.Start();
  EXPECT_EQ(form->DatabaseFile(), elsewhere.File("datums.s3db"));
  // The path could be right without the file having been opened, so a value shown in the form is
  // compared too.
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");
}

// A key before any section header counts as General, and a section reopened later counts again.
// Section and key names are matched with case. An empty result stands both for a missing setting
// and for one set to nothing.
TEST(DatabaseDirectorySetting, TheLastKeyInGeneralTakenAsWritten) {
  const struct {
    std::string text;
    std::string value;
  } cases[] = {
      {"", ""},
      {"[General]\nDatabaseDirectory=/srv/geodesy\n", "/srv/geodesy"},
      {"DatabaseDirectory=/before/any/section", "/before/any/section"},
      {"[General]\r\nDatabaseDirectory=/crlf\r\n", "/crlf"},
      {"\xEF\xBB\xBF[General]\nDatabaseDirectory=/after/a/bom\n", "/after/a/bom"},
      // No INI escapes: every byte after '=' belongs to the directory.
      {"DatabaseDirectory=/a;b#c,d=e\\f\\\\g%20h%U0041\n", "/a;b#c,d=e\\f\\\\g%20h%U0041"},
      {"DatabaseDirectory=/say \"datum\" ทรงรี\n", "/say \"datum\" ทรงรี"},
      // Blanks around the key and the value go; one pair of quotes keeps them.
      {"  DatabaseDirectory \t=  /spaced name \t\n", "/spaced name"},
      {"DatabaseDirectory=\" /kept blanks \"\n", " /kept blanks "},
      {"DatabaseDirectory=\"\"/twice\"\"\n", "\"/twice\""},
      {"DatabaseDirectory=\"/only an opening quote\n", "\"/only an opening quote"},
      {"DatabaseDirectory=\"\n", "\""},
      {"DatabaseDirectory=\"\"\n", ""},
      {"DatabaseDirectory=\n", ""},
      // The last line wins, an empty one too.
      {"DatabaseDirectory=/first\nDatabaseDirectory=/second\n", "/second"},
      {"DatabaseDirectory=/first\nDatabaseDirectory=\n", ""},
      // Other sections, other keys and comments are not the setting.
      {"[General]\nDatabaseDirectory=/general\n[Other]\nDatabaseDirectory=/other\n", "/general"},
      {"[Other]\nDatabaseDirectory=/other\n[General] \nDatabaseDirectory=/back\n", "/back"},
      {"[general]\nDatabaseDirectory=/lower-case section\n", ""},
      {"DatabaseDirectoryOld=/old\nDatabaseDirectory /x\n", ""},
      {";DatabaseDirectory=/commented\n#DatabaseDirectory=/commented\n", ""},
      {"databasedirectory=/lower-case key\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DatabaseDirectorySetting(c.text), c.value) << c.text;
}

// A home of its own for the test: HOME and the XDG variables point into a
// temporary directory, HOME is restored afterwards.
class Home {
 public:
  // The old value is copied into a std::string because setenv may invalidate the pointer getenv
  // returned.
  Home() : oldHome_(getenv("HOME")) {
    setenv("HOME", dir_.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
  }
  ~Home() { setenv("HOME", oldHome_.c_str(), 1); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  void WriteSettings(const std::string& path, const std::string& text) const {
    // An ofstream creates no directories, so the parents come first. The temporary stream closes
    // at the end of its statement, so the text is in the file when the caller goes on.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  }

 private:
  TempDir dir_;
  std::string oldHome_;
};

TEST(DatabaseLocation, TrailingSlashesAreHarmless) {
  const Home home;
  for (const auto& [directory, path] : std::vector<std::pair<std::string, std::string>>{
           {"/srv/geodesy/", "/srv/geodesy/datums.s3db"},
           {"/srv/geodesy//", "/srv/geodesy/datums.s3db"},
           {"\"/srv/geodesy/\"", "/srv/geodesy/datums.s3db"},
           {"/", "/datums.s3db"},
           {"//", "/datums.s3db"}}) {
    // Each round truncates the same file, so it holds only that round's directory. Quotes go
    // before slashes are trimmed, and the root keeps its one slash: "//" gives "/datums.s3db".
    home.WriteSettings(home.File("config/ellipsoid-editor/ellipsoid-editor.conf"),
                       "DatabaseDirectory=" + directory + "\n");
    EXPECT_EQ(DatabaseFilePath(), path) << directory;
  }
}

TEST(DatabaseLocation, UnsetOrRelativeXdgVariablesMeanTheDirectoriesUnderHome) {
  for (const char* value : {"", "relative/dir"}) {
    // A new Home each round points both XDG variables into a fresh directory, undoing the unsetenv
    // calls of the round before.
    const Home home;
    setenv("XDG_DATA_HOME", value, 1);
    EXPECT_EQ(DatabaseFilePath(), home.File(".local/share/ellipsoid-editor/datums.s3db"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DatabaseFilePath(), home.File(".local/share/ellipsoid-editor/datums.s3db"));

    setenv("XDG_CONFIG_HOME", value, 1);
    // Home had pointed XDG_CONFIG_HOME at "config", not ".config", so this file is found only
    // through the fallback under HOME.
    home.WriteSettings(home.File(".config/ellipsoid-editor/ellipsoid-editor.conf"),
                       "DatabaseDirectory=/srv/geodesy\n");
    EXPECT_EQ(DatabaseFilePath(), "/srv/geodesy/datums.s3db");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DatabaseFilePath(), "/srv/geodesy/datums.s3db");
  }
}
