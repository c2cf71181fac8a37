// Real programs and scripts run from a test, as separate processes with the
// test's environment, observed from outside.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct CommandResult {
  int exitCode;        // 128 + signal when killed
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs argv[0] with its arguments and waits for it. With a deadline (in
// seconds), for a test whose fault would be a hang (a program that should
// refuse at once starting the editor instead), the program runs in a process
// group of its own, and the group is ended once the deadline passes (SIGTERM,
// then SIGKILL five seconds later): the exit code then tells the signal.
CommandResult RunCommand(const std::vector<std::string>& argv, double deadlineSeconds = 0);

// In a forked child: gives it the signals a program started from a terminal
// has, whatever the test suite was started with. What survives exec is a
// signal ignored (SIGHUP under nohup, SIGINT and SIGQUIT in a background
// job) and the blocked set: each ignored one goes back to its default
// action and none stays blocked. Handlers are left alone (exec drops them).
void ResetInheritedSignals();

// Waits up to `seconds` until some process running the executable `program`
// has `file` open: for a program that another one starts.
bool WaitUntilAnyProcessOpens(const std::string& program, const std::string& file, double seconds);

// A program left running; terminated (SIGTERM) and reaped when the object goes.
class RunningProgram {
 public:
  explicit RunningProgram(const std::vector<std::string>& argv);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Waits up to `seconds` until the program has `path` open; false when it
  // did not, or ended first.
  bool WaitUntilOpen(const std::string& path, double seconds) const;
  // The files the program has open now (the targets of /proc/PID/fd).
  std::vector<std::string> OpenFiles() const;
  // Sends `signal` and waits for the program to end; its exit code, or 128 +
  // the signal that ended it.
  int EndWith(int signal);

 private:
  pid_t pid_;
  mutable bool reaped_ = false;
};
