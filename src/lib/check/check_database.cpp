#include "lib/check/check_database.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "lib/check/group_checks.h"
#include "lib/check/table_checks.h"
#include "lib/user_database/code_form.h"
#include "lib/user_database/read_session.h"

namespace {

// SQLite opens a read-only file with a blocking open(): a FIFO in its place
// would hold the checker until some writer came. A missing file is left to
// SQLite, whose message the other programs give too.
const char* KindOfNonFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "something other than a regular file";
}

void RefuseWhatIsNoFile(const std::string& database) {
  struct stat status {};
  if (stat(database.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return;
  throw std::runtime_error(database + ": it is " + KindOfNonFile(status.st_mode) +
                           ", not a database file");
}

// The unique index on CODE alone, and on all rows (the sample's PRIMARY
// KEY, say), that keeps any two rows from having one code; none for an index
// on CODE and other columns, which allows one code in several rows.
std::optional<std::string> UniqueCodeIndex(const TPlainDatabase& file) {
  TPlainStatement indexes(
      file, "SELECT name FROM pragma_index_list('ELLIPSOIDS') WHERE \"unique\" AND NOT partial");
  while (indexes.Step()) {
    const std::string index =
        reinterpret_cast<const char*>(sqlite3_column_text(indexes.Handle(), 0));
    TPlainStatement columns(file, "SELECT name FROM pragma_index_info(?1)");
    columns.BindText(1, index);
    int count = 0;
    bool code = false;
    while (columns.Step()) {
      ++count;
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.Handle(), 0));
      code = name != nullptr && sqlite3_stricmp(name, "CODE") == 0;
    }
    if (count == 1 && code) return index;
  }
  return std::nullopt;
}

// The unique index of UniqueCodeIndex where it keeps any two rows from
// having one code as the user sees it (code_form.h): in a column with a type.
// A column without one stores 7030 and '7030' as two values under it, and
// its codes are compared by their text.
std::optional<std::string> CodesKeptApartByIndex(const TPlainDatabase& file) {
  if (TCodeForm(file).Affinity() == TAffinity::Blob) return std::nullopt;
  return UniqueCodeIndex(file);
}

// The entries of `index`. A sound index has one for each row; a damaged one
// (its pages changed outside SQLite) may have fewer, which quick_check does
// not see.
long IndexEntries(const TPlainDatabase& file, const std::string& index) {
  TPlainStatement count(file,
                        "SELECT COUNT(*) FROM ELLIPSOIDS INDEXED BY " + QuotedIdentifier(index));
  count.Step();
  return long(sqlite3_column_int64(count.Handle(), 0));
}

TFinding DamagedIndex(const std::string& index, long entries, long rows) {
  return {0,
          {},
          {},
          "damaged-index",
          "the unique index " + index + " on CODE holds " + std::to_string(entries) +
              (entries == 1 ? " entry" : " entries") + " for " + std::to_string(rows) +
              " rows: the file is damaged (REINDEX rebuilds the index); the codes were "
              "compared without it"};
}

[[noreturn]] void ThrowRowsVaried(const std::string& database) {
  throw std::runtime_error(database +
                           ": ELLIPSOIDS gave other rows when read again in the same transaction "
                           "(a view whose rows vary?); the rows cannot be compared");
}

}  // namespace

TCheckSummary CheckDatabase(const std::string& database, const TEpsgReference* epsg,
                            const std::function<void(const TFinding&)>& report) {
  RefuseWhatIsNoFile(database);
  const TReadSession reading(database, {.snapshot = false});
  const TPlainDatabase& file = reading.File();
  // Each pass reads each page once, in order: a cache beyond a cursor's
  // path saves no read, and each page of SQLite's default 2 MB cache is
  // fresh memory the kernel must fault in (a tenth of the check's time on a
  // million rows, on a virtual machine).
  file.Exec("PRAGMA cache_size = -128");
  // Every pass sees the same rows: the groups a pass sums up are the ones
  // the first pass found, also while another program writes.
  file.Exec("BEGIN");
  TEllipsoidRowReader reader(file);
  const std::optional<std::string> codeIndex = CodesKeptApartByIndex(file);
  TGroupChecks groups(codeIndex.has_value());
  TCheckSummary summary;
  const auto tally = [&](const TFinding& finding) {
    ++(finding.note ? summary.notes : summary.findings);
    report(finding);
  };
  TEllipsoidRow row;
  std::vector<TFinding> findings;
  bool blobCodes = false;
  while (reader.Next(row)) {
    ++summary.rows;
    findings.clear();
    CheckRow(row, findings);
    if (epsg != nullptr) epsg->Check(row, findings);
    for (const TFinding& finding : findings) tally(finding);
    groups.Note(row);
    blobCodes |= row.code.IsBlob();
  }
  if (codeIndex) {
    const long entries = IndexEntries(file, *codeIndex);
    if (entries != summary.rows) tally(DamagedIndex(*codeIndex, entries, summary.rows));
    // A BLOB and a TEXT are two values to the index, one code to the user.
    if (entries != summary.rows || blobCodes) {
      reader.Rewind();
      while (reader.Next(row)) groups.NoteCode(row);
    }
  }
  if (!groups.NeedsMorePasses()) return summary;
  reader.Rewind();
  while (reader.Next(row)) groups.Summarize(row);
  if (!groups.ReadTheFirstPassRows(1)) ThrowRowsVaried(database);
  if (!groups.HasGroups()) return summary;
  reader.Rewind();
  while (reader.Next(row))
    groups.Report(
        row, [&] { return epsg != nullptr && epsg->Defines(row); }, tally);
  if (!groups.ReadTheFirstPassRows(2)) ThrowRowsVaried(database);
  return summary;
}
