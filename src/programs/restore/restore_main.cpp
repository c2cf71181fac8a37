// ellipsoid-editor-restore: lists the safety copies of the configured
// database (or the one named by --database), shows the history of one code
// through them, and puts the rows of one code back from a copy, in one
// transaction after a safety copy, or shows what that would do. Exit codes:
// 0 done (or nothing to change); 1 refused (the code is in the database
// already, or not in the copy, or the copy's table has other columns, or a
// write did not change what it was meant to); 2 an error or wrong arguments;
// 3 the database is held by another program, such as the editor. Refused,
// failed, locked or previewed, the database is left as it was.
#include <algorithm>
#include <iostream>
#include <optional>

#include "lib/cli/command_line.h"
#include "lib/location/database_location.h"
#include "lib/restore/code_history.h"
#include "lib/restore/restore_rows.h"
#include "lib/safety_copies/copy_names.h"
#include "lib/safety_copies/safety_copies.h"

namespace {

constexpr TProgramText kProgram = {
    "ellipsoid-editor-restore",
    "Usage: ellipsoid-editor-restore [--database FILE] --list\n"
    "       ellipsoid-editor-restore [--database FILE] --from COPY --code CODE [--replace]\n"
    "                                [--dry-run]\n"
    "       ellipsoid-editor-restore [--database FILE] --history CODE\n"
    "--list prints the safety copies of the configured database (or of FILE),\n"
    "oldest first: the time each was taken, its number of rows and its path; a\n"
    "copy of a file that failed SQLite's quick check is marked damaged.\n"
    "--from COPY --code CODE puts the rows with the code CODE from the copy COPY\n"
    "(a path, or a name from the list) back into the database, unchanged, in one\n"
    "transaction. When the database has rows with that code already it refuses,\n"
    "unless --replace is given: then they are deleted in the same transaction. A\n"
    "copy whose table has other columns than the database's is refused.\n"
    "Before it writes, a restore takes a safety copy of the database, as the\n"
    "launcher does (no copy, nothing written), and holds the file for itself from\n"
    "its first read to its commit. While another program reads or writes the\n"
    "file (the open editor window does; in WAL mode any program that has the file\n"
    "open does), it waits up to two seconds, then exits 3 and writes nothing, in\n"
    "either journal mode. Each statement is checked for the rows it changed; one\n"
    "that did not do what was meant (a trigger) rolls the restore back, exit 1.\n"
    "When the database holds the copy's rows already, nothing is written.\n"
    "--dry-run prints what would be put back and what it would replace, the\n"
    "values side by side, and writes nothing (it also runs while the editor is\n"
    "open); what the database refuses only when written (a trigger, a\n"
    "constraint) shows in the restore itself.\n"
    "--history CODE prints, copy by copy from the oldest, the NAME, A, INV_F and\n"
    "B the rows with the code CODE had (or \"absent\"), a '*' before each value\n"
    "that changed since the line before, then the file as it is now. It reads\n"
    "only, also while the editor is open.\n"
    "Exit status: 0 done, 1 refused, 2 an error, 3 the database is locked (the\n"
    "editor holds it open, say); refused, failed or locked, nothing is written.\n"};

struct TRestoreArguments {
  std::optional<std::string> database;
  bool list = false;
  std::optional<std::string> history;
  std::string copy;
  std::string code;
  bool replace = false;
  bool dryRun = false;
};

std::optional<TRestoreArguments> Parse(const std::vector<std::string>& arguments) {
  TRestoreArguments parsed;
  bool hasCopy = false, hasCode = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    const bool hasValue = index + 1 < arguments.size();
    if (argument == "--database" && hasValue && !parsed.database && !arguments[index + 1].empty()) {
      parsed.database = arguments[++index];
    } else if (argument == "--list" && !parsed.list) {
      parsed.list = true;
    } else if (argument == "--history" && hasValue && !parsed.history) {
      parsed.history = arguments[++index];
    } else if (argument == "--from" && hasValue && !hasCopy) {
      parsed.copy = arguments[++index];
      hasCopy = true;
    } else if (argument == "--code" && hasValue && !hasCode) {
      parsed.code = arguments[++index];
      hasCode = true;
    } else if (argument == "--replace" && !parsed.replace) {
      parsed.replace = true;
    } else if (argument == "--dry-run" && !parsed.dryRun) {
      parsed.dryRun = true;
    } else {
      return std::nullopt;
    }
  }
  const bool restore = hasCopy && hasCode && !parsed.copy.empty();
  if (int(parsed.list) + int(restore) + int(parsed.history.has_value()) != 1)
    return std::nullopt;  // one of the three
  if (!restore && (hasCopy || hasCode || parsed.replace || parsed.dryRun)) return std::nullopt;
  return parsed;
}

// The list on stdout, one copy a line, nothing else; an empty one is named on
// stderr, so that a wrong path or a start without a copy does not pass
// unnoticed.
int List(const std::string& database) {
  const std::vector<TSafetyCopy> copies = SafetyCopiesOf(database);
  if (copies.empty())
    Complain(kProgram, "no safety copies of " + database + " in " + SafetyCopyDirectory());
  for (const TSafetyCopy& copy : copies)
    std::cout << copy.takenAt << "  " << RowCountText(copy.path) << "  " << copy.path
              << (copy.damaged ? "  (damaged: the database failed SQLite's quick check)" : "")
              << (copy.olderName ? "  (named by an older version: perhaps a copy of another file)"
                                 : "")
              << "\n";
  return 0;
}

// One line a row: the time (or "now"), then each value, a '*' before one
// that changed since the last state read; "absent" for no row. The copies'
// lines stand when the file now cannot be read for another program's write,
// but the history is incomplete: exit 3, as for any read under a write.
int History(const std::string& database, const std::string& code) {
  const std::vector<TCodeState> history = CodeHistory(database, code);
  std::cout << "The code " << code << " in the safety copies of " << database
            << ", oldest first, then in the file now ('*': changed since the line before):\n";
  constexpr std::size_t kLabelWidth = sizeof("2026-12-15 14:05:41.123 UTC") - 1;
  const std::vector<std::vector<std::string>>* last = nullptr;
  for (const TCodeState& state : history) {
    const std::string label = state.takenAt.empty() ? "now" : state.takenAt;
    std::cout << label << std::string(kLabelWidth - std::min(kLabelWidth, label.size()) + 2, ' ');
    if (!state.unreadable.empty()) {
      std::cout << "unreadable (" << state.unreadable << "): " << state.path << "\n";
      continue;
    }
    if (state.rows.empty())
      std::cout << (last != nullptr && !last->empty() ? "*absent" : "absent") << "\n";
    for (std::size_t row = 0; row < state.rows.size(); ++row) {
      if (row > 0) std::cout << std::string(kLabelWidth + 2, ' ');
      for (std::size_t column = 0; column < state.rows[row].size(); ++column) {
        const bool changed = last != nullptr && (row >= last->size() ||
                                                 (*last)[row][column] != state.keys[row][column]);
        std::cout << (column > 0 ? "  " : "") << (changed ? "*" : "") << kHistoryColumns[column]
                  << " " << state.rows[row][column];
      }
      std::cout << "\n";
    }
    last = &state.keys;
  }
  return history.back().locked ? ComplainOfWriteUnderWay(kProgram, database) : 0;
}

// The database's rows and the copy's side by side, column by column; a line
// whose values differ is marked with '*'.
void PrintSideBySide(const TRestoreResult& result) {
  constexpr std::string_view kBefore = "in the database", kAfter = "from the copy", kNone = "-";
  const std::size_t rows = std::max(result.before.size(), result.after.size());
  std::size_t nameWidth = 0, beforeWidth = kBefore.size();
  for (const std::string& column : result.columns) nameWidth = std::max(nameWidth, column.size());
  for (const auto& row : result.before)
    for (const std::string& value : row) beforeWidth = std::max(beforeWidth, value.size());
  const auto line = [&](char mark, std::string_view name, std::string_view before,
                        std::string_view after) {
    std::cout << mark << ' ' << name << std::string(nameWidth - name.size() + 2, ' ') << before
              << std::string(beforeWidth - before.size() + 2, ' ') << after << "\n";
  };
  for (std::size_t row = 0; row < rows; ++row) {
    if (rows > 1) std::cout << "row " << row + 1 << " of " << rows << ":\n";
    line(' ', "", kBefore, kAfter);
    for (std::size_t column = 0; column < result.columns.size(); ++column) {
      const std::string_view before =
          row < result.before.size() ? std::string_view(result.before[row][column]) : kNone;
      const std::string_view after =
          row < result.after.size() ? std::string_view(result.after[row][column]) : kNone;
      line(before == after ? ' ' : '*', result.columns[column], before, after);
    }
  }
}

int Restore(const std::string& database, const TRestoreArguments& arguments) {
  const std::string copy = FindCopy(arguments.copy, SafetyCopyDirectory());
  const TRestoreResult result =
      RestoreRows(copy, database, arguments.code, arguments.replace, arguments.dryRun);
  switch (result.outcome) {
    case TRestoreOutcome::Restored:
      if (arguments.dryRun) {
        std::cout << "Would restore " << RowCount(result.restored) << " with the code "
                  << arguments.code << " from " << copy << " into " << database;
        if (result.replaced > 0)
          std::cout << ", in place of " << RowCount(result.replaced);
        else
          std::cout << ", which has no row with that code";
        std::cout << ":\n";
        PrintSideBySide(result);
        std::cout << "Nothing was written (--dry-run).\n";
        return 0;
      }
      std::cout << "Restored " << RowCount(result.restored) << " with the code " << arguments.code
                << " from " << copy;
      if (result.replaced > 0) std::cout << ", in place of " << RowCount(result.replaced);
      std::cout << "; the safety copy of the file as it was is " << result.copy.copyPath << "\n";
      for (const std::string& note : result.copy.notes) std::cout << "Note: " << note << "\n";
      return 0;
    case TRestoreOutcome::Unchanged:
      std::cout << (arguments.dryRun ? "Nothing would change: " : "Nothing to restore: ")
                << database << " holds the rows with the code " << arguments.code << " as " << copy
                << " does"
                << (arguments.dryRun ? ".\nNothing was written (--dry-run).\n"
                                     : "; nothing was written\n");
      return 0;
    case TRestoreOutcome::WriteRefused:
      Complain(kProgram,
               "not restored, nothing was written: " + result.difference + " (" + database + ")");
      return 1;
    case TRestoreOutcome::NotInCopy:
      Complain(kProgram, copy + " has no row with the code " + arguments.code);
      return 1;
    case TRestoreOutcome::CodeExists:
      Complain(kProgram, database + " has " + RowCount(result.replaced) + " with the code " +
                             arguments.code +
                             " already; --replace puts the copy's rows in their place");
      return 1;
    case TRestoreOutcome::ColumnsDiffer:
      Complain(kProgram, "not restored: " + result.difference + ", so its rows cannot be put " +
                             "back whole (" + copy + ")");
      return 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = ArgumentsOf(argc, argv);
  if (AnsweredHelpOrVersion(kProgram, arguments)) return 0;
  const std::optional<TRestoreArguments> parsed = Parse(arguments);
  if (!parsed) {
    ComplainOfUsage(kProgram,
                    "expects [--database FILE] --list, or [--database FILE] --from COPY --code "
                    "CODE [--replace] [--dry-run], or [--database FILE] --history CODE");
    return 2;
  }
  std::string database;
  try {
    database = parsed->database ? *parsed->database : DatabaseFilePath();
    if (parsed->history) return History(database, *parsed->history);
    return parsed->list ? List(database) : Restore(database, *parsed);
  } catch (const TDatabaseLocked&) {
    // History answers a lock itself, and the list reads only the copies.
    return parsed->dryRun ? ComplainOfWriteUnderWay(kProgram, database)
                          : ComplainOfLock(kProgram, database);
  } catch (const std::exception& error) {
    Complain(kProgram, error.what());
    return 2;
  }
}
