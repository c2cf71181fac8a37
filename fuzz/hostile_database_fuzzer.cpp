// A hostile database: the input decides a table ELLIPSOIDS with arbitrary
// column names and declared types and a few rows of arbitrary values (texts
// with NULs and invalid UTF-8, blobs, huge numbers, integers where floats are
// expected). The browse record set opens it, fetches, moves, edits a field as
// text and writes back; the window's Delete (a statement of its own, the
// pending changes dropped, a commit and a reload) and the recovery after a
// fault (reading stopped and resumed, the transaction rolled back and begun
// again) run among those steps. Errors may only be the system's own error
// types.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/binding/field_text.h"
#include "lib/data/database_error.h"
#include "lib/data/database_objects.h"
#include "lib/data/update_sql.h"
#include "lib/rules/float_errors.h"

namespace {

// The harness's own branches are no coverage worth keeping inputs for: only
// the code under test guides the fuzzer, and fewer features keep each
// execution's bookkeeping small.
#define HARNESS __attribute__((no_sanitize("coverage")))

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  HARNESS uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  HARNESS std::string Bytes(size_t most) {
    const size_t length = std::min<size_t>(Byte() % (most + 1), size_ - std::min(at_, size_));
    std::string out(reinterpret_cast<const char*>(data_) + std::min(at_, size_), length);
    at_ += length;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

const char* kTypes[] = {"VARCHAR(8)", "VARCHAR",        "TEXT",       "DOUBLE",
                        "REAL",       "INTEGER",        "BIGINT",     "BLOB",
                        "",           "NUMERIC(10,6)",  "CHAR(3)",    "DATETIME",
                        "BOOLEAN",    "VARCHAR(99999)", "NVARCHAR(2)"};

HARNESS void Bind(sqlite3_stmt* statement, int position, Input& in) {
  switch (in.Byte() % 6) {
    case 0:
      sqlite3_bind_null(statement, position);
      break;
    case 1: {
      const std::string text = in.Bytes(24);
      sqlite3_bind_text(statement, position, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
      break;
    }
    case 2: {
      const std::string blob = in.Bytes(24);
      sqlite3_bind_blob(statement, position, blob.data(), static_cast<int>(blob.size()),
                        SQLITE_TRANSIENT);
      break;
    }
    case 3:
      sqlite3_bind_double(statement, position, in.Byte() % 2 ? 1e308 : -4.9e-324);
      break;
    case 4:
      sqlite3_bind_int64(statement, position, INT64_MIN + in.Byte());
      break;
    default:
      sqlite3_bind_int(statement, position, in.Byte());
      break;
  }
}

// Builds the table on `db`; false when SQLite refuses the generated schema.
HARNESS bool CreateTable(sqlite3* db, Input& in) {
  const int columns = 1 + in.Byte() % 5;
  std::string sql = "CREATE TABLE ELLIPSOIDS (";
  for (int i = 0; i < columns; ++i) {
    if (i > 0) sql += ", ";
    std::string name = in.Bytes(10);
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    sql += QuoteIdentifier(name + "c" + std::to_string(i)) + " " +
           kTypes[in.Byte() % std::size(kTypes)];
    if (i == 0 && in.Byte() % 2) sql += " PRIMARY KEY";
  }
  sql += ")";
  bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  const int rows = in.Byte() % 14;
  std::string insert = "INSERT INTO ELLIPSOIDS VALUES (";
  for (int i = 0; i < columns; ++i) insert += i ? ",?" : "?";
  insert += ")";
  sqlite3_stmt* statement = nullptr;
  if (ok && sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 1; c <= columns; ++c) Bind(statement, c, in);
      sqlite3_step(statement);
      sqlite3_reset(statement);
    }
  }
  sqlite3_finalize(statement);
  return ok;
}

// A database of its own in memory for each connection that opens it.
constexpr const char* kMemory = ":memory:";

// A delete of the rows whose `column` holds an input's text, the
// record set's pending changes dropped, a commit and a reload.
void DeleteAsTheWindowDoes(TDatabaseObjects& db, const std::string& column, Input& in) {
  const auto statement = db.NewStatement();
  statement->SQL.SetText("DELETE FROM ELLIPSOIDS WHERE " + QuoteIdentifier(column) + " = :CODE");
  statement->ParamByName("CODE").SetAsString(in.Bytes(8));
  statement->ExecSQL();
  db.query.CancelUpdates();
  db.transaction.CommitRetaining();
  db.query.Close();
  db.query.SQL.Clear();
  db.query.SQL.SetText("SELECT * FROM ELLIPSOIDS");
  db.query.Open();
  db.transaction.CommitRetaining();
}

// Opens the browse record set on the table just built and works it over.
void Exercise(TDatabaseObjects& db, Input& in) {
  db.Open(kMemory, "SELECT * FROM ELLIPSOIDS");
  TSQLQuery& query = db.query;
  const std::string firstColumn = query.Field(0).FieldName();
  for (int step = 0; step < 12; ++step) {
    try {
      switch (in.Byte() % 11) {
        case 0:
          query.Next();
          break;
        case 1:
          query.Prior();
          break;
        case 2:
          query.Insert();
          break;
        case 3: {
          if (query.FieldCount() == 0) break;  // closed by a failed reload
          query.Edit();
          TField& field = query.Field(in.Byte() % query.FieldCount());
          SetFieldText(field, in.Bytes(12));
          FieldDisplayText(field);
          break;
        }
        case 4:
          query.Post();
          break;
        case 5:
          query.ApplyUpdates();
          break;
        case 6:
          DeleteAsTheWindowDoes(db, firstColumn, in);
          break;
        case 7:
          query.CancelUpdates();
          break;
        case 8:
          query.StopFetching();  // as after an I/O error; the next move reads on
          break;
        case 9:
          db.transaction.RollbackRetaining();  // as after a refused command
          break;
        default:
          query.Last();
          break;
      }
    } catch (const EDatabaseError&) {
    } catch (const EConvertError&) {
    } catch (const EOverflow&) {
    }
  }
  for (size_t i = 0; i < query.FieldCount(); ++i) FieldDisplayText(query.Field(i));
  db.transaction.CommitRetaining();
  db.connection.Close();
}

}  // namespace

// Each input's database lives in memory, private to the connection the
// window's code opens on ":memory:"; the table is built on that connection's
// handle before the transaction begins and the record set opens.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Under the address sanitizer every fresh allocation is filled and lands on
  // fresh pages: the 120 KiB of small-allocation slots SQLite sets up for
  // every connection cost more than the work on a database of a few pages.
  sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  try {
    TDatabaseObjects db;
    db.connection.DatabaseName = kMemory;
    db.connection.Open();
    if (CreateTable(db.connection.Handle(), in)) Exercise(db, in);
  } catch (const EDatabaseError&) {
  }
  return 0;
}
