// The first run: the seeding ./run does (tools/database-path, then
// src/programs/launcher/seed-database) and the installed launcher the desktop entry
// runs, both against a temporary home. A missing or empty database becomes
// the sample; a file with content is never touched, nor is a link replaced.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "gui/app/unusable_settings.h"
#include "support/database_file.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace {

// ELLIPSOID_BINARY_DIR has to be a string literal, since the path is joined to it by literal
// concatenation. The file at this path is both the source handed to the seeding script and the
// reference that seeded databases are compared with byte for byte.
const std::string kSample = ELLIPSOID_BINARY_DIR "/sample/datums.s3db";

// What is at the database path before the first run.
struct Before {
  std::string name;
  std::function<void(const std::string&)> make;  // nullptr: nothing, not even the directory
  // True when the first run must turn this state into the sample; false when the bytes returned by
  // Prepare must still be there afterwards.
  bool seeded;
};

// The order matters: InstallingIntoTheUsersOwnPrefixLeavesTheirDatabaseAlone takes the edited
// database by its index, 3. A null make and an empty lambda are different cases, since Prepare
// creates the directory for the second but not for the first. The one-byte case marks the
// boundary: size 0 is seeded, size 1 is already content.
std::vector<Before> Befores() {
  return {
      {"no file, no directory", nullptr, true},
      {"no file", [](const std::string&) {}, true},
      {"empty file", [](const std::string& path) { std::ofstream{path}; }, true},
      {"an edited database",
       [](const std::string& path) {
         CreateSampleDatabase(path);
         // Leaving a single row makes the file differ from the sample, so that a wrong reseeding
         // shows up in the byte comparison.
         ExecSql(path, "DELETE FROM ELLIPSOIDS WHERE CODE <> '7030'");
       },
       false},
      {"one byte", [](const std::string& path) { std::ofstream{path} << "\n"; }, false},
      {"not a database", [](const std::string& path) { std::ofstream{path} << "geodesy\n"; },
       false},
  };
}

class FirstRun : public ::testing::Test {
 protected:
  // Points the XDG variables into the temporary home, and tools/database-path
  // at this build's printer; `directory` configured when given.
  void SetUpHome(const std::string& directory = "") {
    // The variables are set in the test process itself, so programs must be started after this
    // call to inherit them. The final 1 overwrites values left by an earlier call.
    setenv("ELLIPSOID_BUILD_DIR", ELLIPSOID_BINARY_DIR, 1);
    setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    setenv("XDG_STATE_HOME", home.File("state").c_str(), 1);  // the launcher's safety copies
    // A settings file written by an earlier call stays in place here, so a test that wants the
    // default directory has to call this before it configures one.
    if (directory.empty()) return;
    std::filesystem::create_directories(home.File("config/ellipsoid-editor"));
    // The directory is written as it stands, without quoting or escaping. The temporary stream
    // closes at the end of the statement, so the file is complete before a program reads it.
    std::ofstream(home.File("config/ellipsoid-editor/ellipsoid-editor.conf"))
        << "[General]\nDatabaseDirectory=" << directory << "\n";
  }

  // Brings the database path to `before`; returns the bytes it holds then.
  std::string Prepare(const Before& before, const std::string& database) {
    // Removes the whole parent directory, including whatever an earlier case left beside the
    // database, so the path must lie in a folder the test can afford to lose.
    std::filesystem::remove_all(std::filesystem::path(database).parent_path());
    if (!before.make) return "";
    std::filesystem::create_directories(std::filesystem::path(database).parent_path());
    before.make(database);
    return FileBytes(database);
  }

  TempDir home;
};

}  // namespace

TEST_F(FirstRun, RunSeedsAMissingOrEmptyDatabaseAndLeavesOneWithContent) {
  // The default directory comes first because SetUpHome("") would not remove the settings file of
  // the configured pass. The second name has a space, a semicolon and non-ASCII letters, to show
  // that such a path survives from the settings file to the script.
  for (const std::string& configured : {std::string(), home.File("my datums; ทรงรี")}) {
    SetUpHome(configured);
    const std::string database =
        (configured.empty() ? home.File("data/ellipsoid-editor") : configured) + "/datums.s3db";
    for (const Before& before : Befores()) {
      SCOPED_TRACE(configured + ": " + before.name);
      const std::string bytes = Prepare(before, database);

      // As ./run does it.
      const CommandResult path = RunCommand({ELLIPSOID_SOURCE_DIR "/tools/database-path"});
      // The expected path is worked out by the test, independently of the tool. A mismatch ends
      // the whole test, before the script runs on a path the tool did not print.
      ASSERT_EQ(path.output, database + "\n");
      const CommandResult seed = RunCommand(
          {ELLIPSOID_SOURCE_DIR "/src/programs/launcher/seed-database", kSample, database});
      EXPECT_EQ(seed.exitCode, 0);

      if (before.seeded) {
        EXPECT_EQ(seed.output, "Created the sample database " + database + "\n");
        // Comparing inside EXPECT_TRUE keeps a failure message short; EXPECT_EQ would print both
        // binary files.
        EXPECT_TRUE(FileBytes(database) == FileBytes(kSample)) << "not the sample";
      } else {
        EXPECT_EQ(seed.output, "");
        EXPECT_TRUE(FileBytes(database) == bytes) << "changed";
      }
      // Exactly one entry, the database, may be in the directory, so a leftover temporary file
      // makes the count 2. In the case that began without a directory, the script must also have
      // created it.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(
                                  std::filesystem::path(database).parent_path()),
                              {}),
                1)
          << "nothing left beside the database";
    }
  }
}

TEST_F(FirstRun, TheInstalledLauncherSeedsThenStartsTheEditorOnTheFile) {
  const std::string prefix = home.File("prefix with space");
  ASSERT_EQ(
      RunCommand({CMAKE_COMMAND, "--install", ELLIPSOID_BINARY_DIR, "--prefix", prefix}).exitCode,
      0);
  SetUpHome();
  const std::string database = home.File("data/ellipsoid-editor/datums.s3db");
  for (const Before& before : Befores()) {
    SCOPED_TRACE(before.name);
    const std::string bytes = Prepare(before, database);
    {
      RunningProgram launcher({prefix + "/bin/ellipsoid-editor-launch"});
      EXPECT_TRUE(launcher.WaitUntilOpen(database, 20));
    }
    // The bytes are read after the editor has had the file open, so this covers both the seeding
    // and the editor's opening: neither may alter a file with content, even one that is not a
    // database.
    EXPECT_TRUE(FileBytes(database) == (before.seeded ? FileBytes(kSample) : bytes))
        << (before.seeded ? "not the sample" : "changed");
  }
}

// README suggests installing into ~/.local, whose share/ellipsoid-editor is
// the user's own data folder: installing (again) there must leave the
// user's database as it is, and the launcher then opens it, unseeded.
TEST_F(FirstRun, InstallingIntoTheUsersOwnPrefixLeavesTheirDatabaseAlone) {
  const std::string prefix = home.File(".local");
  const std::string database = prefix + "/share/ellipsoid-editor/datums.s3db";
  setenv("HOME", home.Path().c_str(), 1);
  // With these unset, the XDG defaults under HOME apply, and data goes to .local/share, which is
  // inside the install prefix. A value left in the environment would lead the launcher to another
  // folder.
  for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    unsetenv(variable);
  const std::string bytes = Prepare(Befores()[3], database);  // an edited database
  // The first round installs beside an existing database, the second over an earlier installation.
  // The second byte comparison also shows that the first launch changed nothing.
  for (int install = 1; install <= 2; ++install) {
    SCOPED_TRACE("install " + std::to_string(install));
    ASSERT_EQ(
        RunCommand({CMAKE_COMMAND, "--install", ELLIPSOID_BINARY_DIR, "--prefix", prefix}).exitCode,
        0);
    EXPECT_TRUE(FileBytes(database) == bytes) << "the install changed the user's database";
    {
      RunningProgram launcher({prefix + "/bin/ellipsoid-editor-launch"});
      EXPECT_TRUE(launcher.WaitUntilOpen(database, 20));
    }
    // The result is the bare "7030" only if that is the one row left; a reseeded file would list
    // the sample's other codes too.
    EXPECT_EQ(QueryValue(database, "SELECT group_concat(CODE) FROM ELLIPSOIDS"), "7030");
  }
}

TEST_F(FirstRun, ALinkIsSeededThroughOrLeftAloneAndNeverReplaced) {
  const std::string folder = home.File("data/ellipsoid-editor");
  const std::string database = folder + "/datums.s3db";
  const std::string shared = home.File("shared drive");  // where a link points
  const struct {
    std::string name;
    std::function<void()> make;
    std::string seededFile;  // where the sample goes; empty: nothing changes
  } cases[] = {
      {"a link to a missing file in an existing folder",
       [&] {
         std::filesystem::create_directories(shared);
         std::filesystem::create_symlink(shared + "/datums.s3db", database);
       },
       shared + "/datums.s3db"},
      {"a link into a folder not there (a drive not mounted)",
       [&] { std::filesystem::create_symlink(shared + "/datums.s3db", database); }, ""},
      {"a relative link to an empty file",
       [&] {
         std::ofstream{folder + "/real.s3db"};
         // A relative target resolves against the folder holding the link, not the working
         // directory, so the expected file is folder + "/real.s3db".
         std::filesystem::create_symlink("real.s3db", database);
       },
       folder + "/real.s3db"},
      {"a link to a link to an empty file",
       [&] {
         std::filesystem::create_directories(shared);
         std::ofstream{shared + "/datums.s3db"};
         std::filesystem::create_symlink(shared + "/datums.s3db", folder + "/hop");
         std::filesystem::create_symlink(folder + "/hop", database);
       },
       shared + "/datums.s3db"},
      {"a link to a database with content",
       [&] {
         std::filesystem::create_directories(shared);
         CreateSampleDatabase(shared + "/datums.s3db");
         ExecSql(shared + "/datums.s3db", "DELETE FROM ELLIPSOIDS WHERE CODE <> '7030'");
         std::filesystem::create_symlink(shared + "/datums.s3db", database);
       },
       ""},
      {"a link to a folder",
       [&] {
         std::filesystem::create_directories(shared);
         // The sample's own file name is datums.s3db, so a plain copy onto this link would land
         // inside the folder as shared + "/datums.s3db". The last check in the loop looks for that
         // file.
         std::filesystem::create_symlink(shared, database);
       },
       ""},
      {"a link to itself", [&] { std::filesystem::create_symlink("datums.s3db", database); }, ""},
      {"a folder", [&] { std::filesystem::create_directory(database); }, ""},
      {"a FIFO", [&] { mkfifo(database.c_str(), 0644); }, ""},
  };
  SetUpHome();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all deletes a link itself and does not follow it, so the shared folder needs its own
    // removal. It is not recreated here, because its absence is what some cases test.
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(shared);
    std::filesystem::create_directories(folder);
    c.make();
    const bool link = std::filesystem::is_symlink(database);
    const std::filesystem::path linkTarget = link ? std::filesystem::read_symlink(database) : "";
    // is_regular_file follows links and would throw on the link to itself; with the error code it
    // returns false instead. Reading regular files only also matters for the FIFO, where opening
    // for reading would block until a writer came.
    std::error_code unreachable;  // a link that loops
    const std::string contentBefore =
        std::filesystem::is_regular_file(database, unreachable) ? FileBytes(database) : "";
    const auto folderBefore = std::distance(std::filesystem::directory_iterator(folder), {});
    const bool sharedBefore = std::filesystem::exists(shared + "/datums.s3db");

    // As ./run does it; the launcher runs the same script.
    const CommandResult seed = RunCommand(
        {ELLIPSOID_SOURCE_DIR "/src/programs/launcher/seed-database", kSample, database});
    EXPECT_EQ(seed.exitCode, 0);

    EXPECT_EQ(std::filesystem::is_symlink(database), link) << "the link replaced";
    if (link) {
      // If the link was replaced, read_symlink fails and returns an empty path, which is reported
      // as a mismatch instead of an exception that would end the remaining cases.
      std::error_code replaced;
      EXPECT_EQ(std::filesystem::read_symlink(database, replaced), linkTarget);
    }
    // The count holds for seeded cases as well, because the sample goes into the link's target:
    // the relative link and real.s3db make 2 entries before and after.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), folderBefore)
        << "nothing left beside the database";
    if (!c.seededFile.empty()) {
      EXPECT_TRUE(FileBytes(c.seededFile) == FileBytes(kSample)) << "not the sample";
      // The message must name the file at the end of the links, not the database path that was
      // passed in.
      EXPECT_NE(seed.output.find("Created the sample database " + c.seededFile), std::string::npos)
          << seed.output;
    } else {
      EXPECT_EQ(seed.output, "");
      // Empty means there was no content to compare, and skipping the read keeps the test from
      // blocking on the FIFO.
      if (!contentBefore.empty()) {
        EXPECT_TRUE(FileBytes(database) == contentBefore) << "changed";
      }
      EXPECT_EQ(std::filesystem::exists(shared + "/datums.s3db"), sharedBefore)
          << "a file made behind the link";
    }
  }
}

TEST_F(FirstRun, TheLauncherSeedsNothingWhenTheSettingsFileCannotBeUsed) {
  const std::string prefix = home.File("prefix");
  ASSERT_EQ(
      RunCommand({CMAKE_COMMAND, "--install", ELLIPSOID_BINARY_DIR, "--prefix", prefix}).exitCode,
      0);
  // In place of the editor, which would wait for its error dialog to be
  // answered: a stand-in that notes it was started.
  const std::string started = home.File("editor started");
  std::filesystem::remove(prefix + "/bin/ellipsoid-editor");
  std::ofstream(prefix + "/bin/ellipsoid-editor") << "#!/bin/sh\ntouch \"" << started << "\"\n";
  std::filesystem::permissions(prefix + "/bin/ellipsoid-editor", std::filesystem::perms::owner_all);
  SetUpHome();
  const std::string folder = home.File("config/ellipsoid-editor");
  const std::string settings = folder + "/ellipsoid-editor.conf";
  for (const UnusableSettings& c : UnusableSettingsCases()) {
    if (c.unreadable) continue;  // root reads it; the path printer's own test covers it
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home.File("data"));
    // A marker from the previous case would make the check for a started editor pass by itself.
    std::filesystem::remove(started);
    std::filesystem::create_directories(folder);
    // remove_all copes with a file, a directory or nothing at this path, so each case's make
    // starts from a free name.
    std::filesystem::remove_all(settings);
    c.make(settings);

    const CommandResult launched = RunCommand({prefix + "/bin/ellipsoid-editor-launch"});
    EXPECT_EQ(launched.exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(started)) << "the editor, which reports the file, started";
    // The whole data folder was removed before the launch, so even an empty directory created for
    // the database fails here.
    EXPECT_FALSE(std::filesystem::exists(home.File("data"))) << "a sample seeded";
    // The relative path is looked up in the test's own working directory, which the loop does not
    // clean: an entry of this name already there would fail the check.
    EXPECT_FALSE(std::filesystem::exists("geodesy")) << "a sample seeded in the working directory";
  }
}
