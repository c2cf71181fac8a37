/*
 * Runs ScanParamMarks over a table of SQL texts and compares its three results: the parameter
 * names, the index into those names for each mark, and the text with each named mark turned into a
 * question mark.
 */
#include "lib/data/param_marks.h"

#include <gtest/gtest.h>

// Names match whatever their case and keep their first spelling: :a, :A, :b, :a gives names a and
// b with marks 0, 0, 1, 0. A bare question mark adds an empty name each time.
TEST(ScanParamMarks, MarksNamesAndPositions) {
  const struct {
    std::string sql;
    std::vector<std::string> names;
    std::vector<size_t> marks;
    std::string positional;
  } cases[] = {
      {"UPDATE ELLIPSOIDS SET NAME=:NAME,A=:A,B=:B,INV_F=:INV_F WHERE CODE=:CODE",
       {"NAME", "A", "B", "INV_F", "CODE"},
       {0, 1, 2, 3, 4},
       "UPDATE ELLIPSOIDS SET NAME=?,A=?,B=?,INV_F=? WHERE CODE=?"},
      {"INSERT INTO T (A,B) VALUES (:A,:B)",
       {"A", "B"},
       {0, 1},
       "INSERT INTO T (A,B) VALUES (?,?)"},
      {"SELECT ':a', \":b\" FROM T WHERE x=:c", {"c"}, {0}, "SELECT ':a', \":b\" FROM T WHERE x=?"},
      {"SELECT 1 -- :a\n, :b", {"b"}, {0}, "SELECT 1 -- :a\n, ?"},
      {"SELECT /* :a */ :b", {"b"}, {0}, "SELECT /* :a */ ?"},
      {"SELECT a::text, b:=1, c: d", {}, {}, "SELECT a::text, b:=1, c: d"},
      {"SELECT :\"my name\" + :x", {"my name", "x"}, {0, 1}, "SELECT ? + ?"},
      {"SELECT ? , ?", {"", ""}, {0, 1}, "SELECT ? , ?"},
      {"SELECT :a, :A, :b, :a", {"a", "b"}, {0, 0, 1, 0}, "SELECT ?, ?, ?, ?"},
      {"x=:a)y", {"a"}, {0}, "x=?)y"},
      {"x=:a.b|c", {"a.b"}, {0}, "x=?|c"},
      {"x=:a\ty", {"a"}, {0}, "x=?\ty"},
      {"x=:", {}, {}, "x=:"},
      {"'unterminated :a", {}, {}, "'unterminated :a"},
  };
  for (const auto& c : cases) {
    const TParamMarks marks = ScanParamMarks(c.sql);
    EXPECT_EQ(marks.names, c.names) << c.sql;
    EXPECT_EQ(marks.markParams, c.marks) << c.sql;
    EXPECT_EQ(marks.positionalSql, c.positional) << c.sql;
  }
}
