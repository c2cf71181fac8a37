// ellipsoid-editor-import: inserts the rows of a CSV file into the
// configured database (or the one named by --database), all or none, each
// row read as the editor reads a number and taken when its figure is
// plausible, after a safety copy of the file. Exit codes: 0 imported (or,
// with --dry-run, importable); 1 refused (each refused line named on stderr;
// nothing written); 2 an error or wrong arguments (nothing written); 3 the
// database is locked by another program, such as the editor (nothing
// written).
#include <iostream>
#include <optional>

#include "lib/cli/command_line.h"
#include "lib/cli/untrusted_text.h"
#include "lib/figures/shortest_number.h"
#include "lib/import/csv_import.h"
#include "lib/location/database_location.h"
#include "lib/plain_sqlite/plain_sqlite.h"

namespace {

// Parse below accepts the options in any order, though the usage line shows one. The plausibility
// ranges and column rules are only described here; ImportCsv returns the refusals that main
// prints, so this text has to follow the import code when a rule changes.
constexpr TProgramText kProgram = {
    "ellipsoid-editor-import",
    "Usage: ellipsoid-editor-import [--database FILE] [--dry-run] [--replace] CSV-FILE\n"
    "Inserts the rows of CSV-FILE into the configured database, or FILE, in one\n"
    "transaction, after a safety copy of the database as the launcher takes it.\n"
    "CSV-FILE is UTF-8 CSV (RFC 4180, CRLF or LF, a byte order mark allowed)\n"
    "whose header names the columns NAME, CODE, A and INV_F, and B if it likes,\n"
    "in any order; ellipsoid-editor-export --format csv writes such a file. A\n"
    "record over 1 MiB, and a name or code holding a NUL byte, are refused.\n"
    "The name and code are trimmed and must not be empty; A and INV_F are\n"
    "written with \".\" before the decimals (a comma refuses the number) whatever\n"
    "the locale, and a row is taken when its figure is plausible, as the checker\n"
    "judges one: A from 6,300,000 to 6,400,000 m and INV_F from 250 to 350, or 0\n"
    "for a sphere (B then A). New in the editor is stricter (A above 6,377,000 m,\n"
    "INV_F above 297). B is derived from A and INV_F as the editor's Apply\n"
    "derives it, and a B column's values are not used. A header separated by\n"
    "';' or tabs is named as such, and every unknown column is named.\n"
    "A row whose code the table has already is refused unless --replace is\n"
    "given: then the table's rows with that code are deleted in the same\n"
    "transaction. Two rows of the file with one code are refused.\n"
    "Any refused row refuses the whole import: each is named with its line and\n"
    "the reason, and nothing is written.\n"
    "--dry-run prints each row it would insert and writes nothing; with\n"
    "--replace it also shows, for each row replaced, the old and new value of\n"
    "each field that changes, with the differences in a and 1/f.\n"
    "Exit status: 0 imported, 1 refused, 2 an error, 3 the database is locked\n"
    "(the editor holds it open, say); refused, failed or locked, nothing is\n"
    "written.\n"};

// The flag records whether --database was given, so that main looks up the configured path only
// when it was not.
struct TImportArguments {
  TImportRequest request;
  bool hasDatabase = false;
};

// Takes each option at most once and exactly one CSV file; anything else gives nullopt, which main
// answers with the usage complaint and exit 2. The database path may still be empty in the result,
// and main has to fill it before calling ImportCsv.
std::optional<TImportArguments> Parse(const std::vector<std::string>& arguments) {
  TImportArguments parsed;
  bool hasCsv = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // A --database without a value, or with an empty one, matches no branch below: its leading
    // "--" also keeps it from being taken as the CSV file, so it is refused.
    const bool hasValue = index + 1 < arguments.size() && !arguments[index + 1].empty();
    if (argument == "--database" && hasValue && !parsed.hasDatabase) {
      parsed.request.database = arguments[++index];
      parsed.hasDatabase = true;
    } else if (argument == "--dry-run" && !parsed.request.dryRun) {
      parsed.request.dryRun = true;
    } else if (argument == "--replace" && !parsed.request.replace) {
      parsed.request.replace = true;
    } else if (!hasCsv && !argument.empty() && !argument.starts_with("--")) {
      // The first argument that does not begin with "--" is the file, before or after the options;
      // a second one is refused. A file whose name begins with "--" can be given as
      // "./--name.csv".
      parsed.request.csv = argument;
      hasCsv = true;
    } else {
      return std::nullopt;
    }
  }
  if (!hasCsv) return std::nullopt;
  return parsed;
}

// Texts below are appended piece by piece: GCC 12 warns falsely
// (-Wrestrict) on "'" + text.

// A value the table holds, as a change line shows it.
std::string ValueText(const TTableValue& value, const char* unit) {
  // NULL is tested first, then number, and what remains is shown as text. Only a number gets the
  // unit, and text is quoted, so a text '6378137' in column A can be told from the number 6378137
  // m.
  if (value.isNull) return "NULL";
  std::string text;
  if (value.isNumber) return text.append(ShortestText(value.number)).append(unit);
  // The excerpt is taken before escaping, so that shortening cannot cut an escape sequence in two.
  return text.append("'").append(Escaped(Excerpt(value.text))).append("'");
}

// "+0.5 m": the difference of two doubles, signed.
std::string Delta(double before, double after, const char* unit) {
  // The subtraction runs in long double and is rounded to double at the end, the type ShortestText
  // is given here. From 6378137 to 6378137.5 it yields 0.5, shown as "+0.5 m".
  const double difference = double((long double)after - (long double)before);
  // Only a positive difference needs a sign added, as a negative number brings its own minus.
  std::string text = difference > 0 ? "+" : "";
  return text.append(ShortestText(difference)).append(unit);
}

// One line for each row replaced: every field that changes, old → new,
// with Δa and Δ(1/f) where both are numbers.
void PrintReplaced(const TTableRow& old, const TImportedRow& row) {
  std::vector<std::string> changes;
  // NULL is asked about separately, so that a row without a name counts as changed whatever its
  // text field holds.
  if (old.name.isNull || old.name.text != row.name) {
    std::string change = "NAME ";
    change.append(ValueText(old.name, "")).append(" → '").append(Escaped(Excerpt(row.name)));
    changes.push_back(change.append("'"));
  }
  // Adds one change for a numeric column, or none if the old value is the same number. A from
  // 6378137 to 6378137.5 gives "A 6378137 m → 6378137.5 m (Δa +0.5 m)". A null delta leaves out
  // the bracketed part.
  const auto number = [&](const char* column, const TTableValue& before, double after,
                          const char* unit, const char* delta) {
    // The comparison is exact, so a difference in the last bit is still listed. An old value that
    // is NULL or text is a change even if its text reads as the same number.
    if (before.isNumber && before.number == after) return;
    std::string change = column;
    change.append(" ").append(ValueText(before, unit)).append(" → ");
    change.append(ShortestText(after)).append(unit);
    // A difference needs a number on both sides; from NULL or text only the old and new values are
    // shown.
    if (before.isNumber && delta != nullptr)
      change.append(" (")
          .append(delta)
          .append(" ")
          .append(Delta(before.number, after, unit))
          .append(")");
    changes.push_back(change);
  };
  number("A", old.a, row.a, " m", "Δa");
  number("INV_F", old.invF, row.invF, "", "Δ(1/f)");
  // B gets no difference of its own because it is derived from A and INV_F, whose differences
  // stand just before it.
  number("B", old.b, row.b, " m", nullptr);
  // The code is not compared, since it is what matched the two rows. A row without any change
  // still gets its line, because --replace deletes and inserts it all the same.
  if (changes.empty()) {
    std::cout << "  replaces a row that holds the same values\n";
    return;
  }
  std::cout << "  replaces ";
  for (std::size_t index = 0; index < changes.size(); ++index)
    std::cout << (index == 0 ? "" : ", ") << changes[index];
  std::cout << "\n";
}

// Prints the row as it would be stored, with the derived B, not a value from the file's B column.
// main calls it only for a dry run.
void PrintPlanned(const TImportedLine& line) {
  std::cout << "line " << line.line << ": " << Escaped(line.row.code) << " ("
            << Escaped(line.row.name) << "): A " << ShortestText(line.row.a) << " m, INV_F "
            << ShortestText(line.row.invF) << ", B " << ShortestText(line.row.b) << " m";
  if (line.replaces > 0) std::cout << ", replacing " << RowCount(line.replaces);
  std::cout << "\n";
  // Several rows of the table can share one code, so each of them is compared with the same new
  // row on a line of its own.
  for (const TTableRow& old : line.replacedRows) PrintReplaced(old, line.row);
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = ArgumentsOf(argc, argv);
  if (AnsweredHelpOrVersion(kProgram, arguments)) return 0;
  std::optional<TImportArguments> parsed = Parse(arguments);
  if (!parsed) {
    ComplainOfUsage(kProgram, "expects [--database FILE] [--dry-run] [--replace] CSV-FILE");
    return 2;
  }
  // A reference, not a copy, declared outside the try: the default path filled in below then also
  // reaches the callback's import and the lock messages in the handlers.
  TImportRequest& request = parsed->request;
  try {
    if (!parsed->hasDatabase) request.database = DatabaseFilePath();
    // ImportCsv reports each line through the callback, which prints only in a dry run. A real
    // import leaves standard output to the notes and the summary below.
    const TImportResult result = ImportCsv(request, [&](const TImportedLine& line) {
      if (request.dryRun) PrintPlanned(line);
    });
    for (const TRefusedLine& refused : result.refused)
      Complain(kProgram,
               request.csv + ":" + std::to_string(refused.line) + ": " + Escaped(refused.reason));
    // One refused line refuses the whole import, so this returns before any text that speaks of
    // inserted rows. For a refused header the count of refusals is left out, as it would not be a
    // number of rows.
    if (!result.refused.empty()) {
      Complain(kProgram,
               (result.headerRefused ? std::string("the header is refused")
                                     : RowCount(long(result.refused.size())) + " refused") +
                   "; nothing written to " + request.database);
      return 1;
    }
    for (const TRefusedLine& note : result.notes)
      std::cout << request.csv << ":" << note.line << ": note: " << Escaped(note.reason) << "\n";
    for (const std::string& note : result.copyNotes) std::cout << note << "\n";
    // Built once because the dry run and the real import both end their sentence with it; it is
    // empty when no row was replaced.
    const std::string replaced =
        result.replaced > 0 ? " (replacing " + RowCount(result.replaced) + ")" : "";
    // The dry run is tested first, so with a file that has only a header it still gives its own
    // message. A real import of such a file says that nothing was written and names no safety
    // copy, yet exits 0.
    if (request.dryRun)
      std::cout << RowCount(result.rows) << " would be inserted into " << request.database
                << replaced << "; nothing written\n";
    else if (result.rows == 0)
      std::cout << "No rows in " << request.csv << "; nothing written\n";
    else
      std::cout << RowCount(result.rows) << " inserted into " << request.database << replaced
                << "; the safety copy of the file as it was is " << result.copyPath << "\n";
    return 0;
  } catch (const TSqliteError& error) {
    if (!error.Locked()) {
      Complain(kProgram, error.what());
      return 2;
    }
    // Both helpers print their message and supply the exit code. They are told apart because a dry
    // run only reads, so what stops it is another program's write, while an import needs the file
    // for writing.
    return request.dryRun ? ComplainOfWriteUnderWay(kProgram, request.database)
                          : ComplainOfLock(kProgram, request.database);
  } catch (const std::exception& error) {
    // May quote an argument or a file's text (an authority name, say).
    Complain(kProgram, Escaped(error.what()));
    return 2;
  }
}
