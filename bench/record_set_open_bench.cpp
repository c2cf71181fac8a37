// Opening the browse record set and reading its first row, for tables of 10,
// 10,000 and 1,000,000 rows. Rows are fetched lazily, so the cost of an open
// must not grow with the table: compare the three in one run (bench/run).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "lib/data/database_objects.h"

namespace {

std::string TableFile(int rows) {
  static std::string directory = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ellipsoid-bench-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  static std::map<int, std::string> files;
  if (files.count(rows) != 0) return files[rows];
  const std::string path = directory + "/rows-" + std::to_string(rows) + ".s3db";
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const std::string sql =
      "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8) PRIMARY KEY, A DOUBLE,"
      " B DOUBLE, INV_F DOUBLE);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(rows) +
      ") INSERT INTO ELLIPSOIDS SELECT 'Ellipsoid ' || i, i, 6378000 + i, 6357000 + i,"
      " 298.25 FROM n;";
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return files[rows] = path;
}

void OpenRecordSet(benchmark::State& state) {
  const std::string path = TableFile(static_cast<int>(state.range(0)));
  size_t heapBytes = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    TDatabaseObjects db;
    db.Open(path, "SELECT * FROM ELLIPSOIDS");
    benchmark::DoNotOptimize(db.query.FieldByName("NAME").AsString());
    heapBytes = mallinfo2().uordblks - before;
    db.connection.Close();
  }
  state.counters["heap_bytes"] = static_cast<double>(heapBytes);
}

}  // namespace

BENCHMARK(OpenRecordSet)->Arg(10)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
