// ellipsoid-editor-open through its command line: the editor started on
// another directory's database, installed as a user has it, with the user's
// settings file and default database untouched; refusals that create
// nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/database_file.h"
#include "support/immutable.h"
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

  // This build installed into a prefix in the home; returns the prefix.
  std::string Install() const {
    const std::string prefix = home.File("prefix");
    EXPECT_EQ(
        RunCommand({CMAKE_COMMAND, "--install", ELLIPSOID_BINARY_DIR, "--prefix", prefix}).exitCode,
        0);
    return prefix;
  }

  UserHome home;
};

// An environment variable set for one test.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_.empty())
      unsetenv(name_);
    else
      setenv(name_, old_.c_str(), 1);
  }

 private:
  const char* name_;
  std::string old_;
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

// proj/datums.s3db is a link to ../shared/geodesy.sqlite: the editor opens
// the link the user named, through which SQLite edits geodesy.sqlite, and no
// sample appears beside it.
TEST_F(Open, ALinkNamedIsOpenedAsNamedAndNothingIsMadeBesideItsTarget) {
  const std::string prefix = Install();
  fs::create_directories(home.File("proj"));
  fs::create_directories(home.File("shared"));
  const std::string target = home.File("shared/geodesy.sqlite");
  CreateSampleDatabase(target);
  ExecSql(target, "DELETE FROM ELLIPSOIDS WHERE CODE <> '7030'");
  fs::create_symlink("../shared/geodesy.sqlite", home.File("proj/datums.s3db"));
  const auto shared = Tree(home.File("shared"));
  {
    // Named relative to the working directory, as typed in a terminal.
    RunningProgram open({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" proj/datums.s3db", home.Path(),
                         prefix + "/bin/ellipsoid-editor-open"});
    ASSERT_TRUE(WaitUntilAnyProcessOpens(prefix + "/bin/ellipsoid-editor", target, 20))
        << "no editor on " << target;
    const auto runtime = Tree(home.File("runtime"));
    const std::string session = runtime.begin()->first;
    EXPECT_EQ(
        runtime.at(session + "/ellipsoid-editor/ellipsoid-editor.conf"),
        "[General]\nDatabaseDirectory=\"" + fs::canonical(home.File("proj")).string() + "\"\n");
    ASSERT_EQ(home.CopyNames().size(), 1u);
    EXPECT_EQ(QueryValue(home.CopyDirectory() + "/" + home.CopyNames()[0],
                         "SELECT COUNT(*) FROM ELLIPSOIDS"),
              "1");
  }
  EXPECT_EQ(Tree(home.File("shared")), shared) << "something was made beside the link's target";
  EXPECT_TRUE(fs::is_symlink(home.File("proj/datums.s3db")));
}

// After su, XDG_RUNTIME_DIR names a directory the user cannot write: the
// session's settings go to a private directory in $TMPDIR instead.
TEST_F(Open, AnUnwritableRuntimeDirectoryGivesWayToAPrivateOneElsewhere) {
  const std::string prefix = Install();
  const std::string directory = home.File("north");
  fs::create_directories(directory);
  CreateSampleDatabase(directory + "/datums.s3db");
  fs::create_directories(home.File("tmp"));
  const ScopedVariable tmpdir("TMPDIR", home.File("tmp"));
  fs::permissions(home.File("runtime"), fs::perms::owner_read | fs::perms::owner_exec);
  Immutable unwritable(home.File("runtime"));  // root writes in spite of the mode
  if (geteuid() == 0 && !unwritable.Applied()) GTEST_SKIP() << "chattr +i is refused here";
  {
    RunningProgram open({prefix + "/bin/ellipsoid-editor-open", directory});
    ASSERT_TRUE(
        WaitUntilAnyProcessOpens(prefix + "/bin/ellipsoid-editor", directory + "/datums.s3db", 20))
        << "no editor";
    const auto sessions = Tree(home.File("tmp"));
    const auto found = std::find_if(sessions.begin(), sessions.end(), [](const auto& entry) {
      return entry.first.starts_with("ellipsoid-editor-open.");
    });
    ASSERT_NE(found, sessions.end());
    const std::string session = found->first.substr(0, found->first.find('/'));
    EXPECT_TRUE(session.starts_with("ellipsoid-editor-open.")) << session;
    EXPECT_EQ(sessions.at(session + "/ellipsoid-editor/ellipsoid-editor.conf"),
              "[General]\nDatabaseDirectory=\"" + directory + "\"\n");
    struct stat status {};
    ASSERT_EQ(stat((home.File("tmp") + "/" + session).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
  }
  for (const auto& [name, content] : Tree(home.File("tmp")))  // Qt's runtime-USER may stay
    EXPECT_FALSE(name.starts_with("ellipsoid-editor-open.")) << "the session's settings were left";
  unwritable.Undo();
  fs::permissions(home.File("runtime"), fs::perms::owner_all);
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
    // A refusal is at once: a program that started the editor instead is
    // ended after 10 s, and the test fails on its exit code.
    const CommandResult result = RunCommand(argv, 10);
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
