/*
 * Runs test code in another process: a fork of the current one, or a new start of the same binary
 * filtered to one test. A forked child reports through its exit code, or through lines appended to
 * a file both processes can open.
 */
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/program.h"

void ChildLog::Write(const std::string& line) const {
  std::ofstream(path_, std::ios::app) << line << "\n";
}

std::vector<std::string> ChildLog::Lines() const {
  std::vector<std::string> lines;
  std::ifstream in(path_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int RunInChild(const std::function<int()>& body) {
  // Output still buffered here would be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    ResetInheritedSignals();
    std::signal(SIGALRM, [](int) { _exit(124); });
    alarm(30);
    int code = 98;
    try {
      code = body();
    } catch (...) {
    }
    std::fflush(nullptr);
    // _exit skips the atexit handlers and static destructors inherited from the parent.
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by signal gives 128 plus its number: SIGKILL (9) reads as 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool RanInAFreshProcess() {
  static constexpr const char* kMark = "ELLIPSOID_TEST_IN_FRESH_PROCESS";
  if (getenv(kMark) != nullptr) return false;
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test.test_suite_name()) + "." + test.name();
  setenv(kMark, "1", 1);
  const CommandResult run = RunCommand(
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name});
  unsetenv(kMark);
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
  return true;
}
