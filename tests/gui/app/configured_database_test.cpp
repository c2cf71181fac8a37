// The setting as a user writes it: ellipsoid-editor.conf written by hand at
// its documented path, the real editor started as a separate process, and the
// file it opens seen from outside; tools/database-path must name the same file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/database_file.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace {

// Points the editor and tools/database-path (with its printer from this
// build) at a temporary home.
void UseHome(const TempDir& home) {
  // The variables are set in this process and inherited by the programs started afterwards, so
  // this has to run before them, and again for each new temporary home.
  setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
  setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
  setenv("ELLIPSOID_BUILD_DIR", ELLIPSOID_BINARY_DIR, 1);
}

// How the directory is written after "DatabaseDirectory=".
enum class Spelling { Plain, Quoted, TrailingSlash, BlanksAround };

std::string Spelled(const std::string& directory, Spelling spelling) {
  switch (spelling) {
    case Spelling::Plain:
      return directory;
    // The inner characters are not escaped. A directory holding a backslash and a quote is written
    // with just these two, and the test expects both back in the path, with the outer quotes gone.
    case Spelling::Quoted:
      return "\"" + directory + "\"";
    case Spelling::TrailingSlash:
      return directory + "/";
    case Spelling::BlanksAround:
      // The blanks outside must be dropped while those inside stay: "x = y" is still the
      // directory's name.
      return " \t" + directory + "  ";
  }
  return directory;
}

}  // namespace

TEST(ConfiguredDatabase, TheEditorAndToolsDatabasePathOpenTheDirectoryAsWritten) {
  // Names with characters that a settings reader could take as syntax: comment signs, list commas,
  // escapes, percent codes. They must be taken literally, so the backslash and n at the end of one
  // name do not become a line break, and %25 does not become a percent sign.
  const struct {
    std::string name;  // of the directory under the temporary home
    Spelling spelling;
  } cases[] = {
      {"geodesy", Spelling::Plain},
      {"my geodesy data", Spelling::Plain},
      {"ทรงรี Ellipsoïde", Spelling::Plain},
      {"semi;colon", Spelling::Plain},
      {"#hash#", Spelling::Plain},
      {"a,b,c", Spelling::Plain},
      {"key=value", Spelling::Plain},
      {"back\\slash\\n", Spelling::Plain},
      {"say \"datum\"", Spelling::Plain},
      {"100%25 %U0041 %", Spelling::Plain},
      {"all ;#,=\\\"% ทรงรี", Spelling::Quoted},
      {"trailing blank ", Spelling::Quoted},
      {"a,b;c", Spelling::TrailingSlash},
      {"x = y", Spelling::BlanksAround},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    UseHome(home);
    // The expected path is built from the bare name, not from its spelling in the file, so a
    // trailing slash must not show up doubled before datums.s3db.
    const std::string directory = home.File(c.name);
    const std::string database = directory + "/datums.s3db";
    std::filesystem::create_directories(directory);
    CreateSampleDatabase(database);
    std::filesystem::create_directories(home.File("config/ellipsoid-editor"));
    std::ofstream(home.File("config/ellipsoid-editor/ellipsoid-editor.conf"))
        << "[General]\nDatabaseDirectory=" << Spelled(directory, c.spelling) << "\n";

    EXPECT_EQ(RunCommand({ELLIPSOID_SOURCE_DIR "/tools/database-path"}).output, database + "\n");
    RunningProgram editor({ELLIPSOID_EDITOR});
    EXPECT_TRUE(editor.WaitUntilOpen(database, 20));
  }
}

TEST(ConfiguredDatabase, NoFileAnEmptyFileOrAnEmptyValueMeansTheDefaultDirectory) {
  // The empty optional stands for no file at all, which differs from the empty string: that one
  // creates a file without content.
  for (const std::optional<std::string>& settings :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("[General]\nDatabaseDirectory=\n"),
        std::optional<std::string>("[General]\nDatabaseDirectory=\"\"\n")}) {
    SCOPED_TRACE(settings.value_or("no file"));
    TempDir home;
    UseHome(home);
    const std::string database = home.File("data/ellipsoid-editor/datums.s3db");
    std::filesystem::create_directories(home.File("data/ellipsoid-editor"));
    CreateSampleDatabase(database);
    if (settings) {
      std::filesystem::create_directories(home.File("config/ellipsoid-editor"));
      std::ofstream(home.File("config/ellipsoid-editor/ellipsoid-editor.conf")) << *settings;
    }

    EXPECT_EQ(RunCommand({ELLIPSOID_SOURCE_DIR "/tools/database-path"}).output, database + "\n");
    RunningProgram editor({ELLIPSOID_EDITOR});
    EXPECT_TRUE(editor.WaitUntilOpen(database, 20));
  }
}
