// ellipsoid-editor-restore: lists the safety copies of the configured
// database and puts the rows of one code back from a copy, in one
// transaction. Exit codes: 0 done; 1 refused (the code is in the database
// already, or not in the copy); 2 an error or wrong arguments; 3 the database
// is locked by another program, such as the editor. Refused, failed or
// locked, the database is left as it was.
#include <iostream>
#include <optional>

#include "lib/cli/command_line.h"
#include "lib/location/database_location.h"
#include "lib/restore/restore_rows.h"
#include "lib/safety_copies/safety_copies.h"

namespace {

constexpr TProgramText kProgram = {
    "ellipsoid-editor-restore",
    "Usage: ellipsoid-editor-restore --list\n"
    "       ellipsoid-editor-restore --from COPY --code CODE [--replace]\n"
    "--list prints the safety copies of the configured database, oldest first:\n"
    "the time each was taken, its number of rows and its path; a copy of a file that\n"
    "failed SQLite's quick check is marked damaged.\n"
    "--from COPY --code CODE puts the rows with the code CODE from the copy COPY\n"
    "(a path, or a name from the list) back into the database, unchanged, in one\n"
    "transaction. When the database has rows with that code already it refuses,\n"
    "unless --replace is given: then they are deleted in the same transaction.\n"
    "Exit status: 0 done, 1 refused, 2 an error, 3 the database is locked (the\n"
    "editor holds it open, say); refused, failed or locked, nothing is written.\n"};

struct TRestoreArguments {
  std::string copy;
  std::string code;
  bool replace = false;
};

std::optional<TRestoreArguments> ParseRestore(const std::vector<std::string>& arguments) {
  TRestoreArguments parsed;
  bool hasCopy = false, hasCode = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    const bool hasValue = index + 1 < arguments.size();
    if (argument == "--from" && hasValue && !hasCopy) {
      parsed.copy = arguments[++index];
      hasCopy = true;
    } else if (argument == "--code" && hasValue && !hasCode) {
      parsed.code = arguments[++index];
      hasCode = true;
    } else if (argument == "--replace" && !parsed.replace) {
      parsed.replace = true;
    } else {
      return std::nullopt;
    }
  }
  if (!hasCopy || !hasCode || parsed.copy.empty()) return std::nullopt;
  return parsed;
}

int List(const std::string& database) {
  for (const TSafetyCopy& copy : SafetyCopiesOf(database))
    std::cout << copy.takenAt << "  " << RowCountText(copy.path) << "  " << copy.path
              << (copy.damaged ? "  (damaged: the database failed SQLite's quick check)" : "")
              << "\n";
  return 0;
}

int Restore(const std::string& database, const TRestoreArguments& arguments) {
  const std::string copy = FindCopy(arguments.copy, SafetyCopyDirectory());
  const TRestoreResult result = RestoreRows(copy, database, arguments.code, arguments.replace);
  switch (result.outcome) {
    case TRestoreOutcome::Restored:
      std::cout << "Restored " << result.restored << " row(s) with the code " << arguments.code
                << " from " << copy;
      if (result.replaced > 0) std::cout << ", in place of " << result.replaced;
      std::cout << "\n";
      return 0;
    case TRestoreOutcome::NotInCopy:
      Complain(kProgram, copy + " has no row with the code " + arguments.code);
      return 1;
    case TRestoreOutcome::CodeExists:
      Complain(kProgram, database + " has " + std::to_string(result.replaced) +
                             " row(s) with the code " + arguments.code +
                             " already; --replace puts the copy's rows in their place");
      return 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = ArgumentsOf(argc, argv);
  if (AnsweredHelpOrVersion(kProgram, arguments)) return 0;
  const bool list = arguments.size() == 1 && arguments[0] == "--list";
  const std::optional<TRestoreArguments> restore = ParseRestore(arguments);
  if (!list && !restore) {
    ComplainOfUsage(kProgram, "expects --list, or --from COPY --code CODE [--replace]");
    return 2;
  }
  try {
    const std::string database = DatabaseFilePath();
    return list ? List(database) : Restore(database, *restore);
  } catch (const TDatabaseLocked& error) {
    Complain(kProgram, error.what());
    return 3;
  } catch (const std::exception& error) {
    Complain(kProgram, error.what());
    return 2;
  }
}
