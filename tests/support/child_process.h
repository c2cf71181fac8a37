// Runs the whole program in a child process, so that the ways it ends (exit
// codes, ending from the error dialog) can be observed from the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

class ChildLog {
 public:
  explicit ChildLog(std::string path) : path_(std::move(path)) {}
  // Appends a line; the parent reads the lines after the child ended.
  void Write(const std::string& line) const;
  std::vector<std::string> Lines() const;

 private:
  std::string path_;
};

// Forks; the child runs `body` and exits with its result (98 when it throws,
// 124 when it runs longer than 30 s). Returns the child's exit code.
int RunInChild(const std::function<int()>& body);

// For a test about what its process has mapped: PROJ, once loaded, stays
// mapped after dlclose (its C++ symbols pin it), so an earlier test in the
// same process would decide the outcome. Runs the current test alone in a
// fresh process of this test binary, and expects it to pass there. True in
// the test's own process, which then leaves the test; false in the fresh
// process, which goes on to run the test's body.
bool RanInAFreshProcess();
