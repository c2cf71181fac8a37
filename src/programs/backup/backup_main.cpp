// ellipsoid-editor-backup: the safety copy the launcher takes before each
// session. Exit codes: 0 a copy taken, or none needed; 1 the copy failed;
// 2 wrong arguments.
#include <exception>
#include <iostream>

#include "lib/cli/command_line.h"
#include "lib/user_database/file_copy.h"

namespace {

constexpr TProgramText kProgram = {
    "ellipsoid-editor-backup",
    "Usage: ellipsoid-editor-backup DATABASE\n"
    "Takes a consistent copy of DATABASE into $XDG_STATE_HOME/ellipsoid-editor/backups\n"
    "(~/.local/state/ellipsoid-editor/backups), named by the file the links lead to, the\n"
    "time and a tag of its path, and keeps the newest 10 copies of it (and apart from\n"
    "them the newest 10 of a file that fails SQLite's quick check, named\n"
    "...-damaged.s3db). A transaction an interrupted program left in a journal is rolled\n"
    "back first. No copy is taken when the file is missing or empty, or has not changed\n"
    "since the last copy. A copy dated more than a minute in the future is kept, not\n"
    "counted, and reported once.\n"
    "Exit status: 0 a copy taken or none needed, 1 the copy failed, 2 wrong arguments.\n"};

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = ArgumentsOf(argc, argv);
  // Answered before the arguments are checked, since the check below would refuse an option such
  // as --help for its leading dash.
  if (AnsweredHelpOrVersion(kProgram, arguments)) return 0;
  // A leading dash is refused so that a mistyped option is not taken for a file. A database whose
  // name does begin with one can be given as ./-name.
  if (arguments.size() != 1 || arguments[0].empty() || arguments[0].starts_with("-")) {
    ComplainOfUsage(kProgram, "expects the path of one database file");
    return 2;
  }
  try {
    // The notes are a member of the returned temporary, which the loop keeps alive until it ends.
    // They go out as complaints but leave the exit code at 0.
    for (const std::string& note : TakeSafetyCopyOfFile(arguments[0]).notes)
      Complain(kProgram, note);
    return 0;
  } catch (const std::exception& error) {
    // Any exception ends here with 1, which tells a failed copy from the 2 of a wrong call.
    Complain(kProgram, std::string("no safety copy taken: ") + error.what());
    return 1;
  }
}
