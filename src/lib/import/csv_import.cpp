#include "lib/import/csv_import.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "lib/cli/command_line.h"
#include "lib/cli/untrusted_text.h"
#include "lib/import/decided_rows.h"
#include "lib/memory/huge_page_resource.h"
#include "lib/user_database/bound_values.h"
#include "lib/user_database/code_form.h"
#include "lib/user_database/read_session.h"
#include "lib/user_database/write_session.h"

namespace {

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TCsvFile = std::unique_ptr<std::FILE, TFileCloser>;

// Any readable file but a directory (a pipe included: it is read once).
TCsvFile OpenCsv(const std::string& path) {
  TCsvFile file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::runtime_error(path + ": " + std::strerror(errno));
  struct stat status;
  if (fstat(fileno(file.get()), &status) != 0 || S_ISDIR(status.st_mode))
    throw std::runtime_error(path + ": " + std::strerror(EISDIR));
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

// What the one reading of the file decided: the rows to insert in the
// file's order, each found by its code as stored.
struct TDecision {
  TDecision() = default;
  TDecision(const TDecision&) = delete;  // rowByCode refers to rows
  TDecision& operator=(const TDecision&) = delete;

  THugePageResource memory;  // the rows' and the index's
  std::pmr::deque<TDecidedRow> rows{&memory};
  TRowsByCode rowByCode{rows, &memory};
  TImportResult result;
};

// Reads the whole file into `decision` and decides on every row; the table
// is only read.
void Decide(const TImportRequest& request, const TPlainDatabase& database, TCodeForm& form,
            TDecision& decision) {
  const std::unordered_map<std::string, long> inTable = CodesInTable(database);
  std::unordered_map<std::string, std::string> tableCodeByDigits;
  for (const auto& [code, rows] : inTable)
    tableCodeByDigits.emplace(WithoutLeadingZeros(code), code);
  const TCsvFile file = OpenCsv(request.csv);
  TCsvReader reader(file.get());
  TCsvRecord record;
  TImportResult& result = decision.result;
  if (!reader.Next(record)) {
    result.refused.push_back({1, "the file is empty: the header NAME,CODE,A,B,INV_F is missing"});
    result.headerRefused = true;
    return;
  }
  const THeader header = ReadHeader(record);
  if (!header.columns) {
    result.refused.push_back({record.line, header.refusal});
    result.headerRefused = true;
    return;
  }
  while (reader.Next(record)) {
    const TRowOutcome outcome = ApplyNewEntryRules(record, *header.columns);
    if (!outcome.row) {
      result.refused.push_back({record.line, outcome.refusal});
      continue;
    }
    // Kept even when refused: a refusal refuses the whole file, and a later
    // line with the same code names this one.
    std::string stored = form.Stored(outcome.row->code);
    if (stored == outcome.row->code) stored.clear();
    decision.rows.push_back({record.line, 0, std::move(*outcome.row), std::move(stored)});
    const TDecidedRow& row = decision.rows.back();
    const std::string& code = row.Code();
    if (const std::size_t earlier = decision.rowByCode.Add(decision.rows.size() - 1);
        earlier != decision.rows.size() - 1) {
      result.refused.push_back({record.line, "the code " + CodeAsTyped(row.row.code, code) +
                                                 " is also on line " +
                                                 std::to_string(decision.rows[earlier].line)});
      continue;
    }
    if (const auto held = inTable.find(code); held != inTable.end()) {
      if (!request.replace) {
        result.refused.push_back(
            {record.line, "the code " + CodeAsTyped(row.row.code, code) +
                              " is in the table already (" + std::to_string(held->second) +
                              (held->second == 1 ? " row" : " rows") + "); --replace replaces it"});
        continue;
      }
      result.replaced += held->second;
      decision.rows.back().replaces = held->second;
    } else if (const auto zeros = tableCodeByDigits.empty()
                                      ? tableCodeByDigits.end()
                                      : tableCodeByDigits.find(WithoutLeadingZeros(code));
               zeros != tableCodeByDigits.end()) {
      result.notes.push_back({record.line, "the code " + CodeAsTyped(row.row.code, code) +
                                               " differs from the table's '" +
                                               Excerpt(zeros->second) +
                                               "' only by leading zeros (a spreadsheet drops "
                                               "them); it is imported as a code of its own"});
    }
    ++result.rows;
  }
}

// "" when the table holds each decided row once, with the values bound;
// else what differs. Rows appended in the file's order are met in that
// order by a scan in rowid order and need no lookup; any other row is
// looked up by its code.
std::string RereadDifference(const TPlainDatabase& database, const TDecision& decision) {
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
  const std::pmr::deque<TDecidedRow>& decided = decision.rows;
  std::vector<long> found(decided.size(), 0);
  std::size_t next = 0;  // the decided row an appended row in order would be
  while (rows.Step()) {
    if (sqlite3_column_type(rows.Handle(), 0) == SQLITE_NULL) continue;
    const std::string_view code = text(0);
    std::size_t index = next;
    if (next < decided.size() && code == decided[next].Code()) {
      ++next;
    } else {
      index = decision.rowByCode.Find(code);
      if (index == TRowsByCode::kNone) continue;
    }
    ++found[index];
    const TImportedRow& bound = decided[index].row;
    if (text(1) != bound.name || !number(2, bound.a) || !number(3, bound.b) ||
        !number(4, bound.invF))
      return "after the inserts the row with the code " + Excerpt(decided[index].Code()) +
             " does not hold the values inserted (a trigger, or a column's type?)";
  }
  for (std::size_t index = 0; index < decided.size(); ++index)
    if (found[index] != 1)
      return "after the inserts the table has " + std::to_string(found[index]) +
             " rows with the code " + Excerpt(decided[index].Code()) + ", not 1 (a trigger?)";
  return "";
}

long TableRows(const TPlainDatabase& database) {
  TPlainStatement count(database, "SELECT count(*) FROM ELLIPSOIDS");
  count.Step();
  return long(sqlite3_column_int64(count.Handle(), 0));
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
  if (request.dryRun) {
    const TReadSession reading(request.database);
    TCodeForm form(reading.File());
    TDecision decision;
    Decide(request, reading.File(), form, decision);
    if (decision.result.refused.empty()) {
      TPlainStatement replaced(reading.File(), "SELECT NAME, A, B, INV_F FROM ELLIPSOIDS WHERE " +
                                                   std::string(kCodeText) + " = ?1");
      for (const TDecidedRow& row : decision.rows)
        report({row.line, row.row, row.replaces,
                row.replaces > 0 ? RowsWithCode(replaced, row.Code()) : std::vector<TTableRow>{}});
    }
    return std::move(decision.result);
  }

  // From here to the session's end no other program reads or writes the
  // file: what is decided on, copied and replaced are the same rows.
  const TWriteSession session(request.database);
  const TPlainDatabase& database = session.File();
  session.BeginRead();
  TCodeForm form(database);
  TDecision decision;
  Decide(request, database, form, decision);
  session.EndRead();
  TImportResult& result = decision.result;
  if (!result.refused.empty() || result.rows == 0) return std::move(result);

  TCopyResult copy = session.TakeSafetyCopy();
  result.copyNotes = std::move(copy.notes);
  result.copyPath = std::move(copy.copyPath);
  session.BeginWrite();
  const long rowsBefore = TableRows(database);
  const sqlite3_int64 changesBefore = sqlite3_total_changes64(database.Handle());
  TPlainStatement remove(database,
                         "DELETE FROM ELLIPSOIDS WHERE " + std::string(kCodeText) + " = ?1");
  TPlainStatement insert(database,
                         "INSERT INTO ELLIPSOIDS (NAME, CODE, A, B, INV_F) VALUES (?1, ?2, ?3, ?4, "
                         "?5)");
  const auto refuse = [&](const std::string& difference) {
    session.Rollback();
    throw std::runtime_error(request.database + ": " + difference + "; nothing written");
  };
  for (const TDecidedRow& decided : decision.rows) {
    const TImportedRow& row = decided.row;
    if (decided.replaces > 0) {
      sqlite3_reset(remove.Handle());
      remove.BindText(1, decided.Code());
      remove.Run();
      if (const std::string difference = session.ChangeDifference(
              decided.replaces, "deleting the code " + Excerpt(decided.Code()));
          !difference.empty())
        refuse(difference);
    }
    sqlite3_reset(insert.Handle());
    sqlite3_bind_text(insert.Handle(), 1, row.name.data(), int(row.name.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert.Handle(), 2, row.code.data(), int(row.code.size()), SQLITE_STATIC);
    sqlite3_bind_double(insert.Handle(), 3, row.a);
    sqlite3_bind_double(insert.Handle(), 4, row.b);
    sqlite3_bind_double(insert.Handle(), 5, row.invF);
    insert.Run();
    if (sqlite3_changes(database.Handle()) != 1)
      refuse(session.ChangeDifference(1, "inserting line " + std::to_string(decided.line)));
    report({decided.line, row, decided.replaces, {}});
  }
  // When no trigger or foreign key action changed a row (each statement's
  // own changes were checked) and the columns keep what is bound, every row
  // inserted holds what was bound; else the table is read back. A REPLACE
  // conflict's deletion is counted nowhere but in the table's rows.
  const bool onlyTheseStatements =
      sqlite3_total_changes64(database.Handle()) - changesBefore == result.rows + result.replaced;
  if (!onlyTheseStatements || !InsertKeepsBoundValues(database))
    if (const std::string difference = RereadDifference(database, decision); !difference.empty())
      refuse(difference);
  if (const long rows = TableRows(database); rows != rowsBefore - result.replaced + result.rows)
    refuse("after the inserts the table has " + RowCount(rows) + ", not " +
           std::to_string(rowsBefore - result.replaced + result.rows) +
           " (a trigger, or a conflict resolved by REPLACE?)");
  session.Commit([&] { return RereadDifference(database, decision).empty(); });
  return std::move(result);
}
