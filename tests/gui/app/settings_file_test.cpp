// The settings file in any state, as the path printer meets it: the default
// directory only without a file, a key or a value; anything else that keeps
// the file from being used is reported on stderr with exit code 1, at once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "gui/app/unusable_settings.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    setenv("ELLIPSOID_BUILD_DIR", ELLIPSOID_BINARY_DIR, 1);
    std::filesystem::create_directories(folder);
  }

  // tools/database-path, its stderr with its stdout; `asUser` a user id to
  // run it as, 0 for this test's own. Another user may not be let into the
  // folder the sources and the build are in (a clone in a folder of mode
  // 0700), so the script and the printer it runs are copied into `home`,
  // which is open to that user, and run from there.
  CommandResult PrintPath(int asUser = 0) {
    std::string script = ELLIPSOID_SOURCE_DIR "/tools/database-path";
    std::vector<std::string> argv;
    if (asUser != 0) {
      namespace fs = std::filesystem;
      const std::string copies = home.File("programs");
      fs::create_directories(copies + "/tools");
      fs::create_directories(copies + "/build");
      fs::copy_file(script, copies + "/tools/database-path", fs::copy_options::overwrite_existing);
      fs::copy_file(ELLIPSOID_BINARY_DIR "/ellipsoid-editor-database-path",
                    copies + "/build/ellipsoid-editor-database-path",
                    fs::copy_options::overwrite_existing);
      for (const std::string& folder : {copies, copies + "/tools", copies + "/build"})
        chmod(folder.c_str(), 0755);
      script = copies + "/tools/database-path";
      const std::string id = std::to_string(asUser);
      argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id,
              "--clear-groups",   "/usr/bin/env",  "ELLIPSOID_BUILD_DIR=" + copies + "/build"};
    }
    // A hang (a FIFO opened for reading) ends after 20 s with 124.
    for (const std::string arg : {"/usr/bin/timeout", "20", "/bin/sh", "-c", "exec \"$0\" 2>&1"})
      argv.push_back(arg);
    argv.push_back(script);
    return RunCommand(argv);
  }

  TempDir home;
  std::string folder = home.File("config/ellipsoid-editor");
  std::string settings = folder + "/ellipsoid-editor.conf";
};

}  // namespace

TEST_F(SettingsFile, NoFileOrAnEmptyOneMeansTheDefaultDirectory) {
  const std::string database = home.File("data/ellipsoid-editor/datums.s3db");
  EXPECT_EQ(PrintPath().output, database + "\n");
  std::ofstream{settings};
  const CommandResult printed = PrintPath();
  EXPECT_EQ(printed.exitCode, 0);
  EXPECT_EQ(printed.output, database + "\n");
}

TEST_F(SettingsFile, AFileThatCannotBeUsedIsReportedOnStderrWithExitCodeOne) {
  for (const UnusableSettings& c : UnusableSettingsCases()) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(settings);
    c.make(settings);
    const int user = ReaderOf(c, home.Path(), folder);
    if (user < 0) continue;
    const CommandResult printed = PrintPath(user);
    EXPECT_EQ(printed.exitCode, 1);
    EXPECT_EQ(printed.output, "ellipsoid-editor-database-path: " + c.Message(settings) + "\n");
    EXPECT_FALSE(std::filesystem::exists(home.File("data"))) << "nothing made in its place";
  }
}
