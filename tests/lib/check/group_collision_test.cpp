// Two figures whose hashes are one: the checker's groups are confirmed by
// the values, so they stay two groups, each noted with its own partner and
// size. The pair was found by a search over INV_F near WGS 84's through the
// checker's figure hash (the bits of A xor a mix of INV_F's, mixed again):
// 6385509.759604739 and 300.18142956300005 hash as 6378137 and
// 298.257223563 do. The first test shows, through the checker's own hash,
// that they really collide, so that a change of the hash shows here rather
// than leaving the second test with nothing to prove.
#include <gtest/gtest.h>

#include <ostream>

#include "lib/check/check_database.h"
#include "lib/check/group_checks.h"
#include "support/database_file.h"
#include "support/temp_dir.h"

namespace {

constexpr double kA = 6378137, kInvF = 298.257223563;
constexpr double kCollidingA = 6385509.759604739, kCollidingInvF = 300.18142956300005;

TEllipsoidRow Row(int position, const std::string& code, double a, double invF) {
  TEllipsoidRow row;
  row.position = position;
  row.code = {SQLITE_TEXT, code, 0};
  row.a = {SQLITE_FLOAT, "", a};
  row.b = {SQLITE_FLOAT, "", a - a / invF};
  row.invF = {SQLITE_FLOAT, "", invF};
  return row;
}

struct TGroupFinding {
  int position;
  std::string kind, detail;
};

bool operator==(const TGroupFinding& a, const TGroupFinding& b) {
  return a.position == b.position && a.kind == b.kind && a.detail == b.detail;
}

std::ostream& operator<<(std::ostream& out, const TGroupFinding& finding) {
  return out << finding.position << " " << finding.kind << ": " << finding.detail;
}

// The findings that compare rows, of the rows `values` (SQL value lists for
// CODE, A, INV_F) in a real file.
std::vector<TGroupFinding> GroupFindings(const std::vector<std::string>& values) {
  TempDir dir;
  const std::string database = dir.File("datums.s3db");
  std::string sql =
      "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, "
      "INV_F DOUBLE);";
  for (const std::string& row : values)
    sql += "INSERT INTO ELLIPSOIDS (CODE, A, INV_F) VALUES (" + row + ");";
  ExecSql(database, sql + "UPDATE ELLIPSOIDS SET NAME = CODE, B = A - A / INV_F;");
  std::vector<TGroupFinding> found;
  CheckDatabase(database, nullptr, [&](const TFinding& finding) {
    if (finding.kind == "same-figure" || finding.kind == "duplicate-code")
      found.push_back({finding.position, finding.kind, finding.detail});
  });
  return found;
}

}  // namespace

TEST(GroupCollision, ThePairsFiguresHaveOneHash) {
  TGroupChecks checks(/*codesUnique=*/true);
  checks.Note(Row(1, "L1", kA, kInvF));
  checks.Note(Row(2, "L2", kCollidingA, kCollidingInvF));
  EXPECT_TRUE(checks.NeedsMorePasses()) << "the figures no longer collide: search a new pair";
}

TEST(GroupCollision, FiguresOfOneHashStayTwoGroups) {
  const std::string one = "6378137, 298.257223563", other = "6385509.759604739, 300.18142956300005";
  struct TCase {
    const char* name;
    std::vector<std::string> rows;
    std::vector<TGroupFinding> expected;
  };
  const TCase cases[] = {
      {"the two alone: no group", {"'L1', " + one, "'L2', " + other}, {}},
      {"each with a partner: two pairs",
       {"'L1', " + one, "'L2', " + other, "'L3', " + one, "'L4', " + other},
       {{1, "same-figure", "A and INV_F are the same as those of the code L3 (row 3)"},
        {2, "same-figure", "A and INV_F are the same as those of the code L4 (row 4)"},
        {3, "same-figure", "A and INV_F are the same as those of the code L1 (row 1)"},
        {4, "same-figure", "A and INV_F are the same as those of the code L2 (row 2)"}}},
      {"the other figure first, one code on both",
       {"'L1', " + other, "'L1', " + one, "'L2', " + one},
       {{1, "duplicate-code", "the code L1 is used by 2 rows, the first of them row 1"},
        {2, "duplicate-code", "the code L1 is used by 2 rows, the first of them row 1"},
        {2, "same-figure", "A and INV_F are the same as those of the code L2 (row 3)"},
        {3, "same-figure", "A and INV_F are the same as those of the code L1 (row 2)"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GroupFindings(c.rows), c.expected);
  }
}
