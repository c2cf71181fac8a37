/*
 * Builds database files for tests and looks into them from outside the code under test. The SQL
 * helpers each open a connection of their own and close it before returning, so no lock of theirs
 * outlives the call. SQL errors are reported as test failures without stopping the test, and the
 * query helpers then still return an empty or zero value. Two helpers work on the raw bytes
 * instead, past SQLite.
 */
#include "support/database_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/sql_recorder.h"

namespace {

struct Connection {
  explicit Connection(const std::string& path) {
    // This scope ends with the constructor, so it covers the open but not the statements run later
    // on the connection.
    UntracedScope untraced;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
    sqlite3_busy_timeout(db, 2000);
  }
  // SQLite usually hands out a handle even when the open fails, and it has to be closed too.
  ~Connection() { sqlite3_close_v2(db); }
  sqlite3* db = nullptr;
};

}  // namespace

void ExecSql(const std::string& path, const std::string& sql) {
  Connection connection(path);
  char* error = nullptr;
  const int result = sqlite3_exec(connection.db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(result, SQLITE_OK) << (error != nullptr ? error : "") << " in " << sql;
  sqlite3_free(error);
}

std::vector<SqlRow> QuerySql(const std::string& path, const std::string& sql) {
  Connection connection(path);
  sqlite3_stmt* statement = nullptr;
  std::vector<SqlRow> rows;
  if (sqlite3_prepare_v2(connection.db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(connection.db) << " in " << sql;
    return rows;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    SqlRow row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
        row.emplace_back(std::nullopt);
      } else {
        // The text is fetched before its length because the conversion to text can change the byte
        // count; passing the length keeps embedded NUL characters.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        row.emplace_back(std::string(text, sqlite3_column_bytes(statement, i)));
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  return rows;
}

std::optional<std::string> QueryValue(const std::string& path, const std::string& sql) {
  const auto rows = QuerySql(path, sql);
  if (rows.empty() || rows[0].empty()) return std::nullopt;
  return rows[0][0];
}

double QueryDouble(const std::string& path, const std::string& sql) {
  Connection connection(path);
  sqlite3_stmt* statement = nullptr;
  double value = 0;
  if (sqlite3_prepare_v2(connection.db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    // Read as a double, since a detour through text may drop digits of a value such as
    // 6377483.8652804187.
    value = sqlite3_column_double(statement, 0);
  } else {
    ADD_FAILURE() << "no value from " << sql;
  }
  sqlite3_finalize(statement);
  return value;
}

std::string IntegrityCheck(const std::string& path) {
  return QueryValue(path, "PRAGMA integrity_check").value_or("no answer");
}

std::string SampleDatabaseSql() {
  std::ifstream in(ELLIPSOID_SAMPLE_SQL);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void CreateSampleDatabase(const std::string& path) {
  ExecSql(path, SampleDatabaseSql());
}

void CreateRealTable(const std::string& path) {
  std::string sql = SampleDatabaseSql();
  const std::string key = " PRIMARY KEY";
  // The key must go before the inserts, as the two identical Twin rows would violate it. Were the
  // text not found, erase would throw std::out_of_range.
  sql.erase(sql.find(key), key.size());
  ExecSql(path, sql +
                    "INSERT INTO ELLIPSOIDS VALUES "
                    "('WGS 72 (Transit)', '7043', 6378135, 6356750.52, 298.26),"
                    "('No code 1', NULL, 6378100, 6356700, 298.1),"
                    "('Twin', 'TWIN', 6378200.25, 6356800.5, 298.4),"
                    "('WGS 72 typo', '7043', 6378153, 6356768.4, 298.26),"
                    "('No code 2', NULL, 6378100, 6356700, 298.1),"
                    "('Twin', 'TWIN', 6378200.25, 6356800.5, 298.4);"
                    "UPDATE ELLIPSOIDS SET A = 6377483.8652804187 WHERE CODE = '7046';"
                    "UPDATE ELLIPSOIDS SET INV_F = 300.80172554335490 WHERE CODE = '7042';");
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

void OverwritePage(const std::string& path, int page, const std::string& bytes) {
  // Opening for both in and out keeps the existing content; out alone would truncate the file.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  // Page 1 starts at byte 0, page 3 at 2 * 4096 = 8192.
  file.seekp(static_cast<std::streamoff>(page - 1) * 4096);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool WaitUntilAnotherConnectionReads(const std::string& path, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    UntracedScope untraced;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is not created by the probe. No busy timeout is
    // set, so a refusal comes back at once.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const bool refused =
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
    // Releases the exclusive lock if the probe got it; after a refusal no transaction is open and
    // the error is ignored.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (refused) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}
