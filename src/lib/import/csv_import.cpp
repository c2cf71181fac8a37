#include "lib/import/csv_import.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "lib/cli/untrusted_text.h"
#include "lib/user_database/code_form.h"
#include "lib/user_database/read_session.h"
#include "lib/user_database/write_session.h"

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

// The table's rows by their code (see code_form.h).
std::unordered_map<std::string, long> CodesInTable(const TPlainDatabase& database) {
  TPlainStatement codes(database,
                        "SELECT " + std::string(kCodeText) +
                            ", COUNT(*) FROM ELLIPSOIDS WHERE CODE IS NOT NULL GROUP BY 1");
  std::unordered_map<std::string, long> rows;
  while (codes.Step()) {
    const auto* code = reinterpret_cast<const char*>(sqlite3_column_text(codes.Handle(), 0));
    const int bytes = sqlite3_column_bytes(codes.Handle(), 0);
    rows[std::string(code != nullptr ? code : "", std::size_t(bytes))] +=
        long(sqlite3_column_int64(codes.Handle(), 1));
  }
  return rows;
}

// A code of digits without its leading zeros (one digit kept); any other
// code as it is: what a spreadsheet makes of a code it reads as a number.
std::string WithoutLeadingZeros(const std::string& code) {
  if (code.empty() || code.find_first_not_of("0123456789") != std::string::npos) return code;
  const std::size_t first = code.find_first_not_of('0');
  return first == std::string::npos ? "0" : code.substr(first);
}

// "'07030'", or "'07030' (stored as 7030)" where CODE's type makes it another code.
std::string CodeAsTyped(const std::string& typed, const std::string& stored) {
  std::string named = "'";
  named.append(Excerpt(typed)).append("'");
  if (typed != stored) named.append(" (stored as ").append(Excerpt(stored)).append(")");
  return named;
}

// What the first reading decided for each row: its line, and the table's
// rows it replaces, by its code as stored.
struct TDecision {
  std::unordered_map<std::string, long> lineByCode;
  std::unordered_map<std::string, long> replacedByCode;
  TImportResult result;
};

// Reads the whole file and decides on every row; the table is only read.
TDecision Decide(const TImportRequest& request, const TPlainDatabase& database, TCodeForm& form) {
  const std::unordered_map<std::string, long> inTable = CodesInTable(database);
  std::unordered_map<std::string, std::string> tableCodeByDigits;
  for (const auto& [code, rows] : inTable)
    tableCodeByDigits.emplace(WithoutLeadingZeros(code), code);
  const TCsvFile file = OpenCsv(request.csv);
  TCsvReader reader(file.get());
  TCsvRecord record;
  TDecision decision;
  TImportResult& result = decision.result;
  if (!reader.Next(record)) {
    result.refused.push_back({1, "the file is empty: the header NAME,CODE,A,B,INV_F is missing"});
    result.headerRefused = true;
    return decision;
  }
  const THeader header = ReadHeader(record);
  if (!header.columns) {
    result.refused.push_back({record.line, header.refusal});
    result.headerRefused = true;
    return decision;
  }
  while (reader.Next(record)) {
    const TRowOutcome outcome = ApplyNewEntryRules(record, *header.columns);
    if (!outcome.row) {
      result.refused.push_back({record.line, outcome.refusal});
      continue;
    }
    const std::string code = form.Stored(outcome.row->code);
    const auto [earlier, first] = decision.lineByCode.emplace(code, record.line);
    if (!first) {
      result.refused.push_back({record.line, "the code " + CodeAsTyped(outcome.row->code, code) +
                                                 " is also on line " +
                                                 std::to_string(earlier->second)});
      continue;
    }
    if (const auto held = inTable.find(code); held != inTable.end()) {
      if (!request.replace) {
        result.refused.push_back(
            {record.line, "the code " + CodeAsTyped(outcome.row->code, code) +
                              " is in the table already (" + std::to_string(held->second) +
                              (held->second == 1 ? " row" : " rows") + "); --replace replaces it"});
        continue;
      }
      result.replaced += held->second;
      decision.replacedByCode.emplace(code, held->second);
    } else if (const auto zeros = tableCodeByDigits.find(WithoutLeadingZeros(code));
               zeros != tableCodeByDigits.end()) {
      result.notes.push_back({record.line, "the code " + CodeAsTyped(outcome.row->code, code) +
                                               " differs from the table's '" +
                                               Excerpt(zeros->second) +
                                               "' only by leading zeros (a spreadsheet drops "
                                               "them); it is imported as a code of its own"});
    }
    ++result.rows;
  }
  return decision;
}

// Reads the file again and hands each row, decided as before, to `use`
// with its code as stored; throws when the file no longer reads as it did.
void ForEachDecidedRow(
    const TImportRequest& request, const TDecision& decision, TCodeForm& form,
    const std::function<void(long, const TImportedRow&, const std::string&)>& use) {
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
    const std::string code = form.Stored(outcome.row->code);
    const auto decided = decision.lineByCode.find(code);
    if (decided == decision.lineByCode.end() || decided->second != record.line) throw changed();
    use(record.line, *outcome.row, code);
    ++rows;
  }
  if (rows != decision.result.rows) throw changed();
}

// Codes looked up by a view of the text SQLite hands back, without a copy.
struct TCodeHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view code) const {
    return std::hash<std::string_view>()(code);
  }
};

// A row inserted, and how often the re-reading found its code.
struct TInsertedRow {
  TImportedRow row;
  long found = 0;
};
using TInsertedRows = std::unordered_map<std::string, TInsertedRow, TCodeHash, std::equal_to<>>;

// The rows inserted, as the table holds them now: each code inserted has
// exactly one row, with the values bound. "" when so, else what differs.
std::string RereadDifference(const TPlainDatabase& database, TInsertedRows& inserted) {
  TPlainStatement rows(database, "SELECT " + std::string(kCodeText) +
                                     ", CAST(NAME AS TEXT), A, B, INV_F FROM ELLIPSOIDS");
  const auto text = [&](int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(rows.Handle(), column));
    return std::string_view(bytes != nullptr ? bytes : "",
                            std::size_t(sqlite3_column_bytes(rows.Handle(), column)));
  };
  const auto number = [&](int column, double expected) {
    const int type = sqlite3_column_type(rows.Handle(), column);
    return (type == SQLITE_FLOAT || type == SQLITE_INTEGER) &&
           sqlite3_column_double(rows.Handle(), column) == expected;
  };
  for (auto& [code, row] : inserted) row.found = 0;
  while (rows.Step()) {
    if (sqlite3_column_type(rows.Handle(), 0) == SQLITE_NULL) continue;
    const auto row = inserted.find(text(0));
    if (row == inserted.end()) continue;
    ++row->second.found;
    const TImportedRow& bound = row->second.row;
    if (text(1) != bound.name || !number(2, bound.a) || !number(3, bound.b) ||
        !number(4, bound.invF))
      return "after the inserts the row with the code " + row->first +
             " does not hold the values inserted (a trigger?)";
  }
  for (const auto& [code, row] : inserted)
    if (row.found != 1)
      return "after the inserts the table has " + std::to_string(row.found) +
             " rows with the code " + code + ", not 1 (a trigger?)";
  return "";
}

// The table's rows with `code` as stored, in the table's order.
std::vector<TTableRow> RowsWithCode(TPlainStatement& rows, const std::string& code) {
  sqlite3_reset(rows.Handle());
  rows.BindText(1, code);
  const auto value = [&](int column) {
    TTableValue read;
    const int type = sqlite3_column_type(rows.Handle(), column);
    read.isNull = type == SQLITE_NULL;
    read.isNumber = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    read.number = sqlite3_column_double(rows.Handle(), column);
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(rows.Handle(), column));
    read.text.assign(bytes != nullptr ? bytes : "",
                     std::size_t(sqlite3_column_bytes(rows.Handle(), column)));
    return read;
  };
  std::vector<TTableRow> found;
  while (rows.Step()) found.push_back({value(0), value(1), value(2), value(3)});
  return found;
}

}  // namespace

TImportResult ImportCsv(const TImportRequest& request,
                        const std::function<void(const TImportedLine&)>& report) {
  const auto replaces = [](const TDecision& decision, const std::string& code) -> long {
    const auto held = decision.replacedByCode.find(code);
    return held != decision.replacedByCode.end() ? held->second : 0;
  };
  if (request.dryRun) {
    const TReadSession reading(request.database);
    TCodeForm form(reading.File());
    TDecision decision = Decide(request, reading.File(), form);
    if (decision.result.refused.empty() && decision.result.rows > 0) {
      TPlainStatement replaced(reading.File(), "SELECT NAME, A, B, INV_F FROM ELLIPSOIDS WHERE " +
                                                   std::string(kCodeText) + " = ?1");
      ForEachDecidedRow(
          request, decision, form,
          [&](long line, const TImportedRow& row, const std::string& code) {
            const long count = replaces(decision, code);
            report({line, row, count,
                    count > 0 ? RowsWithCode(replaced, code) : std::vector<TTableRow>{}});
          });
    }
    return std::move(decision.result);
  }

  // From here to the session's end no other program reads or writes the
  // file: what is decided on, copied and replaced are the same rows.
  const TWriteSession session(request.database);
  const TPlainDatabase& database = session.File();
  session.BeginRead();
  TCodeForm form(database);
  TDecision decision = Decide(request, database, form);
  session.EndRead();
  TImportResult& result = decision.result;
  if (!result.refused.empty() || result.rows == 0) return std::move(result);

  TCopyResult copy = session.TakeSafetyCopy();
  result.copyNotes = std::move(copy.notes);
  result.copyPath = std::move(copy.copyPath);
  session.BeginWrite();
  TPlainStatement remove(database,
                         "DELETE FROM ELLIPSOIDS WHERE " + std::string(kCodeText) + " = ?1");
  TPlainStatement insert(database,
                         "INSERT INTO ELLIPSOIDS (NAME, CODE, A, B, INV_F) VALUES (?1, ?2, ?3, ?4, "
                         "?5)");
  const auto refuse = [&](const std::string& difference) {
    session.Rollback();
    throw std::runtime_error(request.database + ": " + difference + "; nothing written");
  };
  TInsertedRows inserted;
  inserted.reserve(std::size_t(result.rows));
  ForEachDecidedRow(request, decision, form,
                    [&](long line, const TImportedRow& row, const std::string& code) {
                      const long replaced = replaces(decision, code);
                      if (replaced > 0) {
                        sqlite3_reset(remove.Handle());
                        remove.BindText(1, code);
                        remove.Run();
                        if (const std::string difference =
                                session.ChangeDifference(replaced, "deleting the code " + code);
                            !difference.empty())
                          refuse(difference);
                      }
                      sqlite3_reset(insert.Handle());
                      insert.BindText(1, row.name);
                      insert.BindText(2, row.code);
                      sqlite3_bind_double(insert.Handle(), 3, row.a);
                      sqlite3_bind_double(insert.Handle(), 4, row.b);
                      sqlite3_bind_double(insert.Handle(), 5, row.invF);
                      insert.Run();
                      if (const std::string difference =
                              session.ChangeDifference(1, "inserting line " + std::to_string(line));
                          !difference.empty())
                        refuse(difference);
                      inserted.emplace(code, TInsertedRow{row});
                      report({line, row, replaced, {}});
                    });
  if (const std::string difference = RereadDifference(database, inserted); !difference.empty())
    refuse(difference);
  session.Commit([&] { return RereadDifference(database, inserted).empty(); });
  return std::move(result);
}
