// ellipsoid-editor-open through its command line: the editor started on
// another directory's database, installed as a user has it, with the user's
// settings file and default database untouched; refusals that create
// nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/database_file.h"
#include "support/program.h"
#include "support/user_home.h"

namespace fs = std::filesystem;

namespace {

const std::string kOpen = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-open";

// Every file under `directory` with its bytes (a link as "-> target").
std::map<std::string, std::string> Tree(const std::string& directory) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(directory, error)) {
    const std::string name = entry.path().lexically_relative(directory).string();
    if (entry.is_symlink())
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      tree[name] = FileBytes(entry.path().string());
    else
      tree[name] = "/";
  }
  return tree;
}

class Open : public ::testing::Test {
 protected:
  // A user with settings of their own (a usual database elsewhere, a Qt
  // theme setting).
  void SetUp() override {
    fs::create_directories(home.File("config/ellipsoid-editor"));
    std::ofstream(home.File("config/ellipsoid-editor/ellipsoid-editor.conf"))
        << "[General]\nDatabaseDirectory=" << home.File("usual") << "\n";
    std::ofstream(home.File("config/QtProject.conf")) << "[Qt]\nstyle=Fusion\n";
  }

  UserHome home;
};

}  // namespace

TEST_F(Open, StartsTheEditorOnTheDirectorysDatabaseLeavingTheSettingsAlone) {
  const std::string prefix = home.File("prefix");
  ASSERT_EQ(
      RunCommand({CMAKE_COMMAND, "--install", ELLIPSOID_BINARY_DIR, "--prefix", prefix}).exitCode,
      0);
  const std::string directory = home.File("other datums; ทรงรี");
  const std::string database = directory + "/datums.s3db";
  fs::create_directories(directory);
  CreateSampleDatabase(database);
  const auto settings = Tree(home.File("config"));

  // The directory, and the file in it.
  for (const std::string& argument : {directory, database}) {
    SCOPED_TRACE(argument);
    fs::remove_all(home.File("state"));
    {
      RunningProgram open({prefix + "/bin/ellipsoid-editor-open", argument});
      ASSERT_TRUE(WaitUntilAnyProcessOpens(prefix + "/bin/ellipsoid-editor", database, 20))
          << "no editor on " << database;
      ASSERT_TRUE(WaitUntilAnotherConnectionReads(database, 20));
      // The editor's settings for this session: the directory, and the
      // user's own entries beside it.
      const auto runtime = Tree(home.File("runtime"));
      ASSERT_EQ(runtime.size(), 4u);
      const std::string session = runtime.begin()->first;
      EXPECT_TRUE(session.starts_with("ellipsoid-editor-open.")) << session;
      EXPECT_EQ(runtime.at(session + "/ellipsoid-editor/ellipsoid-editor.conf"),
                "[General]\nDatabaseDirectory=\"" + directory + "\"\n");
      EXPECT_EQ(runtime.at(session + "/QtProject.conf"),
                "-> " + home.File("config/QtProject.conf"));
      // The launcher took its safety copy.
      EXPECT_EQ(home.CopyNames().size(), 1u) << testing::PrintToString(home.CopyNames());
    }
    EXPECT_EQ(Tree(home.File("runtime")).size(), 0u) << "the session's settings were left";
    EXPECT_EQ(Tree(home.File("config")), settings) << "the user's settings changed";
    EXPECT_FALSE(fs::exists(home.File("usual"))) << "the usual database was created";
    EXPECT_EQ(IntegrityCheck(database), "ok");
  }
}

TEST_F(Open, RefusesWhatIsNoDatabaseDirectoryAndCreatesNothing) {
  fs::create_directories(home.File("empty"));
  std::ofstream(home.File("empty/other.s3db")) << "x";
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"a missing directory",
       {home.File("missing")},
       "ellipsoid-editor-open: " + home.File("missing") + ": no such directory\n"},
      {"a directory without datums.s3db",
       {home.File("empty")},
       "ellipsoid-editor-open: no datums.s3db in " + home.File("empty") + "\n"},
      {"a file of another name",
       {home.File("empty/other.s3db")},
       "ellipsoid-editor-open: " + home.File("empty/other.s3db") +
           " is not named datums.s3db: the editor opens a directory's datums.s3db\n"},
      {"no directory", {}, "ellipsoid-editor-open: expects one directory\nUsage: "},
      {"two directories",
       {home.File("empty"), home.File("empty")},
       "ellipsoid-editor-open: expects one directory\nUsage: "},
  };
  const auto before = Tree(home.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {kOpen};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandResult result = RunCommand(argv);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(result.errors.starts_with(c.errors)) << result.errors;
    EXPECT_EQ(Tree(home.Path()), before) << "something was created";
  }
}

TEST(OpenProgram, AnswersHelpAndVersion) {
  const CommandResult help = RunCommand({kOpen, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: ellipsoid-editor-open DIR\n"));
  const CommandResult version = RunCommand({kOpen, "--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "ellipsoid-editor-open " ELLIPSOID_VERSION "\n");
}
