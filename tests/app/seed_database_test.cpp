// The first run: the seeding ./run does (tools/database-path, then
// src/app/seed-database) and the installed launcher the desktop entry
// runs, both against a temporary home. A missing or empty database becomes
// the sample; a file with content is never touched.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/database_file.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace {

const std::string kSample = ELLIPSOID_BINARY_DIR "/sample/datums.s3db";

// What is at the database path before the first run.
struct Before {
  std::string name;
  std::function<void(const std::string&)> make;  // nullptr: nothing, not even the directory
  bool seeded;
};

std::vector<Before> Befores() {
  return {
      {"no file, no directory", nullptr, true},
      {"no file", [](const std::string&) {}, true},
      {"empty file", [](const std::string& path) { std::ofstream{path}; }, true},
      {"an edited database",
       [](const std::string& path) {
         CreateSampleDatabase(path);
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
    setenv("ELLIPSOID_BUILD_DIR", ELLIPSOID_BINARY_DIR, 1);
    setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    setenv("XDG_STATE_HOME", home.File("state").c_str(), 1);  // the launcher's safety copies
    if (directory.empty()) return;
    std::filesystem::create_directories(home.File("config/ellipsoid-editor"));
    std::ofstream(home.File("config/ellipsoid-editor/ellipsoid-editor.conf"))
        << "[General]\nDatabaseDirectory=" << directory << "\n";
  }

  // Brings the database path to `before`; returns the bytes it holds then.
  std::string Prepare(const Before& before, const std::string& database) {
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
  for (const std::string& configured : {std::string(), home.File("my datums; ทรงรี")}) {
    SetUpHome(configured);
    const std::string database =
        (configured.empty() ? home.File("data/ellipsoid-editor") : configured) + "/datums.s3db";
    for (const Before& before : Befores()) {
      SCOPED_TRACE(configured + ": " + before.name);
      const std::string bytes = Prepare(before, database);

      // As ./run does it.
      const CommandResult path = RunCommand({ELLIPSOID_SOURCE_DIR "/tools/database-path"});
      ASSERT_EQ(path.output, database + "\n");
      const CommandResult seed =
          RunCommand({ELLIPSOID_SOURCE_DIR "/src/app/seed-database", kSample, database});
      EXPECT_EQ(seed.exitCode, 0);

      if (before.seeded) {
        EXPECT_EQ(seed.output, "Created the sample database " + database + "\n");
        EXPECT_TRUE(FileBytes(database) == FileBytes(kSample)) << "not the sample";
      } else {
        EXPECT_EQ(seed.output, "");
        EXPECT_TRUE(FileBytes(database) == bytes) << "changed";
      }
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
    EXPECT_TRUE(FileBytes(database) == (before.seeded ? FileBytes(kSample) : bytes))
        << (before.seeded ? "not the sample" : "changed");
  }
}
