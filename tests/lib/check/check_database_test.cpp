// CheckDatabase on real files while a second real program (the sqlite3
// shell) writes between its first pass and the ones that sum up and report
// the groups: every pass sees the rows the first one read.
#include "lib/check/check_database.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/database_file.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace {

// Two rows share the code 7030; the third, read last, has a stale B, so that
// its finding is reported before the first pass ends.
const char* const kRows =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
    "DOUBLE);"
    "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '7030', 6378137, 6356752.3142451793, "
    "298.257223563), ('GEM 10C', '7030', 6378137, 6356752.3142451793, 298.257223563), "
    "('Stale', 'S', 6378000, 6356000, 298.25);";

struct TReported {
  int position;
  std::string kind;
};

bool operator==(const TReported& a, const TReported& b) {
  return a.position == b.position && a.kind == b.kind;
}

std::ostream& operator<<(std::ostream& out, const TReported& reported) {
  return out << reported.position << " " << reported.kind;
}

}  // namespace

// In WAL mode the writer commits at once, beside the checker's read; in
// rollback mode it could not commit while the checker reads at all, so only
// WAL shows what the transaction is for.
TEST(CheckDatabase, EveryPassSeesTheRowsOfTheFirstWhileAnotherProgramWrites) {
  TempDir dir;
  const std::string database = dir.File("datums.s3db");
  ExecSql(database, std::string("PRAGMA journal_mode = WAL;") + kRows);
  ASSERT_EQ(QueryValue(database, "PRAGMA journal_mode"), "wal");

  std::vector<TReported> reported;
  int written = 0;
  const TCheckSummary summary = CheckDatabase(database, nullptr, [&](const TFinding& finding) {
    reported.push_back({finding.position, finding.kind});
    if (finding.kind != "stale-b") return;
    // The last row of the first pass: another program gives GEM 10C a code
    // of its own and commits.
    const CommandResult writer =
        RunCommand({"/usr/bin/sqlite3", "-cmd", ".timeout 5000", database,
                    "UPDATE ELLIPSOIDS SET CODE = '7031' WHERE NAME = 'GEM 10C'"});
    EXPECT_EQ(writer.exitCode, 0) << writer.errors;
    ++written;
  });
  ASSERT_EQ(written, 1);
  EXPECT_EQ(QueryValue(database, "SELECT CODE FROM ELLIPSOIDS WHERE NAME = 'GEM 10C'"), "7031")
      << "the other program's write is not in the file";
  // The rows as they were when the check began: both rows with 7030.
  const std::vector<TReported> expected = {
      {3, "stale-b"}, {1, "duplicate-code"}, {2, "duplicate-code"}};
  EXPECT_EQ(reported, expected);
  EXPECT_EQ(summary.rows, 3);
  EXPECT_EQ(summary.findings, 3);

  // The next check sees the committed write: no duplicate left, two codes
  // of one figure noted.
  reported.clear();
  CheckDatabase(database, nullptr, [&](const TFinding& finding) {
    reported.push_back({finding.position, finding.kind});
  });
  EXPECT_EQ(reported,
            (std::vector<TReported>{{3, "stale-b"}, {1, "same-figure"}, {2, "same-figure"}}));
}
