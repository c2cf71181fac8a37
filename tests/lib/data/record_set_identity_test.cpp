// Reading on after the select was stopped (a fault, a stale snapshot): every
// row of the file is reached once, whatever the table's key, whatever its
// values and whatever another program changed meanwhile.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "lib/data/database_error.h"
#include "lib/data/database_objects.h"
#include "support/database_file.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kNoKey =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, "
    "INV_F DOUBLE);";

// `createSql`, then 30 rows into `table`, named "row 1" .. "row 30" and coded
// like their number.
std::string Rows(const std::string& createSql, const std::string& table = "ELLIPSOIDS") {
  return createSql +
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
         "INSERT INTO " +
         table +
         " (NAME, CODE, A, B, INV_F) "
         "SELECT 'row ' || i, i, 6378000 + i, 6357000, 298 FROM n;";
}

struct IdentityCase {
  const char* name;
  std::string tableSql;
  // Run by another program while the select is stopped after 10 rows.
  std::string otherProgramSql;
  // What names a row in the file, as another program reads it, and in the
  // record set: the rowid, or the primary key of a WITHOUT ROWID table.
  std::string identitySql = "SELECT rowid FROM ELLIPSOIDS";
  bool byRowid = true;
};

std::ostream& operator<<(std::ostream& out, const IdentityCase& c) {
  return out << c.name;
}

const IdentityCase kCases[] = {
    {.name = "IdenticalRowsWithoutKey",
     .tableSql =
         Rows(kNoKey) +
         "UPDATE ELLIPSOIDS SET NAME = 'same', CODE = '7043', A = 6378135 WHERE CODE IN ('4', "
         "'15');",
     .otherProgramSql = ""},
    {.name = "ARowReadThenRenamedWithoutKey",
     .tableSql = Rows(kNoKey),
     .otherProgramSql = "UPDATE ELLIPSOIDS SET NAME = 'renamed', A = 1 WHERE CODE = '3'"},
    {.name = "NullCodesUnderAPrimaryKey",
     .tableSql = Rows("CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8) PRIMARY KEY, "
                      "A DOUBLE, B DOUBLE, INV_F DOUBLE);") +
                 "UPDATE ELLIPSOIDS SET CODE = NULL WHERE NAME IN ('row 4', 'row 15');",
     .otherProgramSql = "UPDATE ELLIPSOIDS SET NAME = 'renamed' WHERE CODE IS NULL"},
    {.name = "AColumnNamedRowidHoldingEqualValues",
     .tableSql =
         Rows("CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, "
              "B DOUBLE, INV_F DOUBLE, rowid INTEGER);") +
         "UPDATE ELLIPSOIDS SET rowid = 1;"
         "UPDATE ELLIPSOIDS SET NAME = 'same', CODE = NULL, A = 1 WHERE CODE IN ('5', '16');",
     .otherProgramSql = "DELETE FROM ELLIPSOIDS WHERE CODE = '2';"
                        "INSERT INTO ELLIPSOIDS VALUES ('added', 'A1', 6378000, 6357000, 298, 1)",
     .identitySql = "SELECT _rowid_ FROM ELLIPSOIDS"},
    {.name = "WithoutRowidByItsKey",
     .tableSql = Rows("CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8) PRIMARY KEY, "
                      "A DOUBLE, B DOUBLE, INV_F DOUBLE) WITHOUT ROWID;"),
     .otherProgramSql = "UPDATE ELLIPSOIDS SET NAME = 'renamed' WHERE CODE = '1';"
                        "INSERT INTO ELLIPSOIDS VALUES ('added', '0', 6378000, 6357000, 298)",
     .identitySql = "SELECT CODE FROM ELLIPSOIDS",
     .byRowid = false},
};

class RecordSetIdentityTest : public ::testing::TestWithParam<IdentityCase> {
 protected:
  std::string Identity(TSQLQuery& query) {
    if (!GetParam().byRowid) return query.FieldByName("CODE").AsString();
    const auto rowid = query.CurrentRowId();
    return rowid ? std::to_string(*rowid) : "none";
  }

  TempDir dir;
  std::string path = dir.File("rows.s3db");
};

}  // namespace

TEST_P(RecordSetIdentityTest, AfterAStopEveryRowOfTheFileIsReachedOnce) {
  const IdentityCase& c = GetParam();
  ExecSql(path, c.tableSql);
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  std::map<std::string, int> reached;
  for (int i = 0; i < 9; ++i) {
    ++reached[Identity(db.query)];
    db.query.Next();
  }
  // As after a fault: the select is reset and the read given back, so that
  // another program can write before the reading goes on.
  db.query.StopFetching();
  db.transaction.CommitRetaining();
  if (!c.otherProgramSql.empty()) ExecSql(path, c.otherProgramSql);
  for (int i = 0; i < 100 && !db.query.Eof(); ++i) {
    ++reached[Identity(db.query)];
    db.query.Next();
  }

  const std::vector<SqlRow> inFile = QuerySql(path, c.identitySql);
  for (const SqlRow& row : inFile) EXPECT_EQ(reached[row[0].value()], 1) << row[0].value();
  // Only the row another program deleted after it was read is held besides.
  EXPECT_LE(reached.size(), inFile.size() + 1);
  EXPECT_EQ(reached.count("none"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tables, RecordSetIdentityTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// fail_at(x): an error with the armed code when x is the armed value, once.
int g_failCode = SQLITE_OK;
std::string g_failAt;

void FailAt(sqlite3_context* context, int, sqlite3_value** values) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  if (g_failCode != SQLITE_OK && text != nullptr && g_failAt == text) {
    const int code = g_failCode;
    g_failCode = SQLITE_OK;
    if (code == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
    sqlite3_result_error(context, "refused for the test", -1);
    return sqlite3_result_error_code(context, code);
  }
  sqlite3_result_int(context, 1);
}

int InstallFailAt(sqlite3* db, char**, const void*) {
  return sqlite3_create_function(db, "fail_at", 1, SQLITE_UTF8, nullptr, FailAt, nullptr, nullptr);
}

}  // namespace

// A step that fails with an error other than an I/O error (which the
// connection answers by stopping every read itself): the next fetch reads
// on from the row after the last one read, not from the first row again.
TEST(RecordSetStepErrors, AFailedStepOfAnyKindResumesAfterTheRowsRead) {
  for (const int code : {SQLITE_BUSY, SQLITE_LOCKED, SQLITE_CORRUPT, SQLITE_NOMEM}) {
    SCOPED_TRACE(sqlite3_errstr(code));
    TempDir dir;
    const std::string path = dir.File("rows.s3db");
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(InstallFailAt));
    ExecSql(path, Rows("CREATE TABLE T (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, "
                       "INV_F DOUBLE);",
                       "T") +
                      "CREATE VIEW ELLIPSOIDS AS SELECT * FROM T WHERE fail_at(CODE);");
    {
      TDatabaseObjects db;
      db.Open(path, "SELECT * FROM ELLIPSOIDS");
      g_failCode = code;
      g_failAt = "14";
      std::map<std::string, int> reached;
      bool failed = false;
      ++reached[db.query.FieldByName("NAME").AsString()];
      for (int i = 0; i < 100; ++i) {
        try {
          db.query.Next();
        } catch (const EDatabaseError&) {
          failed = true;  // the current row stays; the next Next reads on
          continue;
        }
        if (db.query.Eof()) break;
        ++reached[db.query.FieldByName("NAME").AsString()];
      }
      EXPECT_TRUE(failed);
      ASSERT_EQ(reached.size(), 30u);
      for (const auto& [name, times] : reached) EXPECT_EQ(times, 1) << name;
    }
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(InstallFailAt));
  }
}
