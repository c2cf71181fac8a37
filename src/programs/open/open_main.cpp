// ellipsoid-editor-open: starts the editor on another directory's
// datums.s3db, the way the desktop entry starts it (safety copy included),
// without touching the user's settings file. Exit codes: 2 refused or an
// error before the editor started; otherwise the editor's own.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "lib/cli/command_line.h"
#include "lib/open/private_settings.h"

namespace {

constexpr TProgramText kProgram = {
    "ellipsoid-editor-open",
    "Usage: ellipsoid-editor-open DIR\n"
    "Starts the editor on DIR/datums.s3db, as the desktop menu starts it (with a safety\n"
    "copy first), leaving the settings file that names your usual database alone.\n"
    "DIR may also be the path of that datums.s3db itself; when that is a link, the\n"
    "editor opens the link as named. A missing directory, a directory without\n"
    "datums.s3db or a file of another name is refused, and nothing is created.\n"
    "Exit status: the editor's; 2 when refused or when the editor could not be started.\n"};

pid_t editor = 0;

// Ending this program ends the editor first, so its settings can go.
void PassOn(int signal) {
  if (editor > 0) kill(editor, signal);
}

// The launcher installed beside this program.
std::string Launcher() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ellipsoid-editor-launch")
      .string();
}

int RunEditor(const TPrivateSettings& settings) {
  const std::string launcher = Launcher();
  std::cout.flush();
  editor = fork();
  if (editor < 0)
    throw std::runtime_error(std::string("cannot start the editor: ") + std::strerror(errno));
  if (editor == 0) {
    setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
    execl(launcher.c_str(), launcher.c_str(), static_cast<char*>(nullptr));
    std::cerr << kProgram.name << ": " << launcher << ": " << std::strerror(errno) << "\n";
    _exit(2);
  }
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) std::signal(signal, PassOn);
  int status = 0;
  while (waitpid(editor, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = ArgumentsOf(argc, argv);
  if (AnsweredHelpOrVersion(kProgram, arguments)) return 0;
  if (arguments.size() != 1 || arguments[0].empty() || arguments[0].starts_with("-")) {
    ComplainOfUsage(kProgram, "expects one directory");
    return 2;
  }
  try {
    const std::string database = DatabaseNamedBy(arguments[0]);
    const TPrivateSettings settings(std::filesystem::path(database).parent_path().string());
    return RunEditor(settings);
  } catch (const std::exception& error) {
    Complain(kProgram, error.what());
    return 2;
  }
}
