/*
 * Starts programs with fork and execv and watches them from outside. RunCommand collects both
 * output streams, reaps the child and turns its status into an exit code, with a watcher thread
 * when there is a deadline. RunningProgram keeps a child going and finds its open files by polling
 * the links in /proc; reaped_ records that the pid has been waited for, after which it must not be
 * signalled again.
 */
#include "support/program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

// Runs in the forked child and does not return. argv[0] must be a path, as execv does not search
// PATH. When execv fails, _exit(127) ends the child without running the test program's exit
// handlers.
[[noreturn]] void Exec(const std::vector<std::string>& argv) {
  ResetInheritedSignals();
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// An exit with 3 gives 3; a death by SIGKILL (9) gives 128 + 9 = 137.
int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

}  // namespace

void ResetInheritedSignals() {
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
      action.sa_handler = SIG_DFL;
      sigaction(signal, &action, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

CommandResult RunCommand(const std::vector<std::string>& argv, double deadlineSeconds) {
  int out[2];
  if (pipe(out) != 0) return {-1, "", ""};
  // Standard error goes to a file, so that neither pipe can fill while the
  // other is read.
  FILE* errors = std::tmpfile();
  if (errors == nullptr) return {-1, "", ""};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child's pid becomes its group id, which lets kill(-pid) in the watcher also reach
    // programs the child started.
    if (deadlineSeconds > 0) setpgid(0, 0);
    dup2(out[1], STDOUT_FILENO);
    dup2(fileno(errors), STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    Exec(argv);
  }
  // With this end still open here, ReadAll would never meet the end of the output.
  close(out[1]);
  std::atomic<bool> ended = false;
  std::thread watcher;
  if (deadlineSeconds > 0)
    watcher = std::thread([&] {
      const auto start = std::chrono::steady_clock::now();
      const auto passed = [&](double seconds) {
        return std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds);
      };
      while (!ended && !passed(deadlineSeconds))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!ended) kill(-pid, SIGTERM);
      while (!ended && !passed(deadlineSeconds + 5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!ended) kill(-pid, SIGKILL);
    });
  // Reading comes before waitpid, since a child blocked on a full pipe would never end.
  CommandResult result{-1, ReadAll(out[0]), ""};
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Tells the watcher to stop; it must be joined before the locals it refers to go away.
  ended = true;
  if (watcher.joinable()) watcher.join();
  result.exitCode = ExitCode(status);
  // The child wrote through a shared file offset, which now stands after its last output.
  lseek(fileno(errors), 0, SEEK_SET);
  result.errors = ReadAll(fileno(errors));
  std::fclose(errors);
  return result;
}

RunningProgram::RunningProgram(const std::vector<std::string>& argv) {
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) Exec(argv);
}

RunningProgram::~RunningProgram() {
  if (reaped_) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

int RunningProgram::EndWith(int signal) {
  if (reaped_) return -1;
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  reaped_ = true;
  return ExitCode(status);
}

std::vector<std::string> RunningProgram::OpenFiles() const {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
    const auto target = std::filesystem::read_symlink(fd.path(), error);
    if (!error) files.push_back(target.string());
  }
  return files;
}

bool RunningProgram::WaitUntilOpen(const std::string& path, double seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // WNOHANG does not wait, but it does reap a child that has ended, so the flag must be set even
    // in this const method.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      reaped_ = true;
      return false;
    }
    const auto files = OpenFiles();
    if (std::find(files.begin(), files.end(), path) != files.end()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Both names are compared with link targets in /proc, so they must be absolute and free of
// symbolic links.
bool WaitUntilAnyProcessOpens(const std::string& program, const std::string& file, double seconds) {
  namespace fs = std::filesystem;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
      std::error_code unreadable;  // processes of others, or gone meanwhile
      if (fs::read_symlink(process.path() / "exe", unreadable) != program) continue;
      for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable))
        if (fs::read_symlink(fd.path(), unreadable) == file) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
