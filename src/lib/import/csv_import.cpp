#include "lib/import/csv_import.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "lib/plain_sqlite/plain_sqlite.h"
#include "lib/safety_copies/safety_copies.h"

namespace {

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TCsvFile = std::unique_ptr<std::FILE, TFileCloser>;

// The file is read twice (to decide, then to insert): a pipe cannot be.
TCsvFile OpenCsv(const std::string& path) {
  TCsvFile file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::runtime_error(path + ": " + std::strerror(errno));
  struct stat status;
  if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))
    throw std::runtime_error(path + " is not a regular file; the import reads its file twice");
  return file;
}

// The table's rows by the text of their code, as SQLite renders it.
std::unordered_map<std::string, long> CodesInTable(const TPlainDatabase& database) {
  TPlainStatement codes(database,
                        "SELECT CAST(CODE AS TEXT), COUNT(*) FROM ELLIPSOIDS WHERE CODE IS NOT "
                        "NULL GROUP BY 1");
  std::unordered_map<std::string, long> rows;
  while (codes.Step()) {
    const auto* code = reinterpret_cast<const char*>(sqlite3_column_text(codes.Handle(), 0));
    const int bytes = sqlite3_column_bytes(codes.Handle(), 0);
    rows[std::string(code != nullptr ? code : "", std::size_t(bytes))] +=
        long(sqlite3_column_int64(codes.Handle(), 1));
  }
  return rows;
}

// What the first reading decided for each row: its line, and the table's
// rows it replaces, by code.
struct TDecision {
  std::unordered_map<std::string, long> lineByCode;
  std::unordered_map<std::string, long> replacedByCode;
  TImportResult result;
};

// Reads the whole file and decides on every row; the table is only read.
TDecision Decide(const TImportRequest& request, const TPlainDatabase& database) {
  const std::unordered_map<std::string, long> inTable = CodesInTable(database);
  const TCsvFile file = OpenCsv(request.csv);
  TCsvReader reader(file.get());
  TCsvRecord record;
  TDecision decision;
  TImportResult& result = decision.result;
  if (!reader.Next(record)) {
    result.refused.push_back({1, "the file is empty: the header NAME,CODE,A,B,INV_F is missing"});
    return decision;
  }
  const THeader header = ReadHeader(record);
  if (!header.columns) {
    result.refused.push_back({record.line, header.refusal});
    return decision;
  }
  while (reader.Next(record)) {
    const TRowOutcome outcome = ApplyNewEntryRules(record, *header.columns);
    if (!outcome.row) {
      result.refused.push_back({record.line, outcome.refusal});
      continue;
    }
    const std::string& code = outcome.row->code;
    const auto [earlier, first] = decision.lineByCode.emplace(code, record.line);
    if (!first) {
      result.refused.push_back({record.line, "the code '" + code + "' is also on line " +
                                                 std::to_string(earlier->second)});
      continue;
    }
    if (const auto held = inTable.find(code); held != inTable.end()) {
      if (!request.replace) {
        result.refused.push_back({record.line, "the code '" + code + "' is in the table already (" +
                                                   std::to_string(held->second) +
                                                   (held->second == 1 ? " row" : " rows") +
                                                   "); --replace replaces it"});
        continue;
      }
      result.replaced += held->second;
      decision.replacedByCode.emplace(code, held->second);
    }
    ++result.rows;
  }
  return decision;
}

// Reads the file again and hands each row, decided as before, to `use`;
// throws when the file no longer reads as it did.
void ForEachDecidedRow(const TImportRequest& request, const TDecision& decision,
                       const std::function<void(long, const TImportedRow&)>& use) {
  const TCsvFile file = OpenCsv(request.csv);
  TCsvReader reader(file.get());
  TCsvRecord record;
  const auto changed = [&] {
    return std::runtime_error(request.csv + " changed while it was read; nothing written");
  };
  if (!reader.Next(record)) throw changed();
  const THeader header = ReadHeader(record);
  if (!header.columns) throw changed();
  long rows = 0;
  while (reader.Next(record)) {
    const TRowOutcome outcome = ApplyNewEntryRules(record, *header.columns);
    if (!outcome.row) throw changed();
    const auto decided = decision.lineByCode.find(outcome.row->code);
    if (decided == decision.lineByCode.end() || decided->second != record.line) throw changed();
    use(record.line, *outcome.row);
    ++rows;
  }
  if (rows != decision.result.rows) throw changed();
}

}  // namespace

TImportResult ImportCsv(const TImportRequest& request,
                        const std::function<void(const TImportedLine&)>& report) {
  const TPlainDatabase database(
      request.database,
      (request.dryRun ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX);
  // EXCLUSIVE waits up to two seconds for other programs' reads (the open
  // editor's), and from then on nothing changes the table under the import.
  database.Exec(request.dryRun ? "BEGIN" : "BEGIN EXCLUSIVE");
  TDecision decision = Decide(request, database);
  TImportResult& result = decision.result;
  if (!result.refused.empty() || result.rows == 0) {
    database.Exec("ROLLBACK");
    return result;
  }

  const auto replaces = [&](const TImportedRow& row) -> long {
    const auto held = decision.replacedByCode.find(row.code);
    return held != decision.replacedByCode.end() ? held->second : 0;
  };
  if (request.dryRun) {
    ForEachDecidedRow(request, decision, [&](long line, const TImportedRow& row) {
      report({line, row, replaces(row)});
    });
    database.Exec("ROLLBACK");
    return result;
  }

  try {
    TCopyResult copy = TakeSafetyCopy(database);
    result.copyNotes = std::move(copy.notes);
    result.copyPath = std::move(copy.copyPath);
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("no safety copy taken, nothing written: ") + error.what());
  }
  TPlainStatement remove(database, "DELETE FROM ELLIPSOIDS WHERE CAST(CODE AS TEXT) = ?1");
  TPlainStatement insert(database,
                         "INSERT INTO ELLIPSOIDS (NAME, CODE, A, B, INV_F) VALUES (?1, ?2, ?3, ?4, "
                         "?5)");
  const auto changedOtherThan = [&](long expected, const std::string& what) {
    if (sqlite3_changes(database.Handle()) != expected)
      throw std::runtime_error(request.database + ": " + what + " changed " +
                               std::to_string(sqlite3_changes(database.Handle())) + " rows, not " +
                               std::to_string(expected) + "; nothing written");
  };
  ForEachDecidedRow(request, decision, [&](long line, const TImportedRow& row) {
    const long replaced = replaces(row);
    if (replaced > 0) {
      sqlite3_reset(remove.Handle());
      remove.BindText(1, row.code);
      remove.Run();
      changedOtherThan(replaced, "deleting the code " + row.code);
    }
    sqlite3_reset(insert.Handle());
    insert.BindText(1, row.name);
    insert.BindText(2, row.code);
    sqlite3_bind_double(insert.Handle(), 3, row.a);
    sqlite3_bind_double(insert.Handle(), 4, row.b);
    sqlite3_bind_double(insert.Handle(), 5, row.invF);
    insert.Run();
    changedOtherThan(1, "inserting line " + std::to_string(line));
    report({line, row, replaced});
  });
  database.Exec("COMMIT");
  return result;
}
