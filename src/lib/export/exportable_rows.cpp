/*
 * Reads the ellipsoid table in two passes: an SQL query collects the code texts that more than one
 * row has, then a loop sends each row either to the caller's callback or to the list of rows left
 * out. A row's own problem takes precedence over a shared code. Reasons for shared codes are
 * written only after the loop, when all rows with that code are known. Both passes must see the
 * same data, so they rely on the caller's read transaction.
 */
#include "lib/export/exportable_rows.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "lib/check/ellipsoid_rows.h"
#include "lib/check/finding.h"
#include "lib/check/table_checks.h"
#include "lib/cli/untrusted_text.h"
#include "lib/rules/trim.h"

namespace {

// The number of UTF-8 characters, as SQLite's length() counts a text.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "é" is the bytes C3 A9,
  // and only C3 counts, giving 1.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string RangeText(const double (&range)[2], const char* unit) {
  return NumberText(range[0]) + " to " + NumberText(range[1]) + unit;
}

std::optional<std::string> NumberProblem(const char* column, const TCell& cell,
                                         const double (&range)[2], const char* unit) {
  const std::string name = column;
  // A text is refused even when it spells a number: '6378137' stored as text does not pass.
  if (cell.type == SQLITE_TEXT) return name + " is not a number: '" + Excerpt(cell.text) + "'";
  if (!cell.IsNumber()) return name + " is not a number: " + ValueText(cell);
  // Must come before the range test: both comparisons are false for a NaN, which would then pass
  // as plausible.
  if (!cell.IsFiniteNumber()) return name + " is not a finite number";
  if (cell.number < range[0] || cell.number > range[1])
    return name + " " + NumberText(cell.number) + " lies outside the plausible " +
           RangeText(range, unit);
  return std::nullopt;
}

// Returns the first problem found, or nullopt for a row without one. The name is trimmed only to
// count its characters, while a code with blanks around it is refused.
std::optional<std::string> Problem(const TEllipsoidRow& row) {
  if (row.name.IsNull()) return "the name is NULL";
  if (row.name.IsBlob()) return "the name is a blob";
  if (Characters(Trim(row.name.text)) < 2) return "a name of fewer than 2 characters";
  if (row.code.IsNull()) return "the code is NULL";
  if (row.code.IsBlob()) return "the code is a blob";
  const std::string trimmed = Trim(row.code.text);
  if (trimmed.empty()) return "an empty code";
  if (trimmed.size() != row.code.text.size()) return "blanks before or after the code";
  // PROJ parses AUTHORITY:CODE at the first colon after the authority.
  if (row.code.text.find(':') != std::string::npos)
    return "a code holding ':', which PROJ cannot look up as AUTHORITY:CODE";
  if (auto a = NumberProblem("A", row.a, kPlausibleSemiMajorAxis, " m")) return a;
  // A sphere's INV_F of 0 would fail the range check below, so it returns first.
  if (IsSphere(row)) return std::nullopt;
  return NumberProblem("INV_F", row.invF, kPlausibleInverseFlattening, "");
}

std::string Shown(const TCell& cell) {
  return cell.IsNull() ? "NULL" : cell.text;
}

}  // namespace

std::vector<TLeftOutRow> ExportRows(const TPlainDatabase& file,
                                    const std::function<void(const TExportableRow&)>& exportable) {
  // The code texts more than one row has, found by SQLite's sorter, which
  // spills to a temporary file rather than hold every code.
  std::set<std::string> sharedCodes;
  {
    // The cast makes the integer 42 and the text '42' fall into one group.
    TPlainStatement shared(file,
                           "SELECT CAST(CODE AS TEXT) FROM ELLIPSOIDS WHERE typeof(CODE) NOT IN "
                           "('null', 'blob') GROUP BY 1 HAVING count(*) > 1");
    while (shared.Step())
      sharedCodes.emplace(reinterpret_cast<const char*>(sqlite3_column_text(shared.Handle(), 0)),
                          sqlite3_column_bytes(shared.Handle(), 0));
  }
  std::vector<TLeftOutRow> leftOut;
  // The position and name of every row of a shared code, so that all of
  // them are left out, each naming the others.
  std::map<std::string, std::vector<std::pair<int, std::string>>> rowsByCode;
  std::vector<TLeftOutRow> sharing;  // rows left out for their code alone
  TEllipsoidRowReader reader(file);
  TEllipsoidRow row;
  while (reader.Next(row)) {
    const bool shared =
        !row.code.IsNull() && !row.code.IsBlob() && sharedCodes.contains(row.code.text);
    // Recorded before the row's own problems are checked: if rows 3 and 7 share a code and row 3
    // has a NULL name, row 7 is still left out and names row 3.
    if (shared) rowsByCode[row.code.text].emplace_back(row.position, Shown(row.name));
    if (std::optional<std::string> problem = Problem(row)) {
      leftOut.push_back({row.position, Shown(row.code), Shown(row.name), *problem});
      continue;
    }
    if (shared) {
      // The reason stays empty here, since later rows may have the same code.
      sharing.push_back({row.position, row.code.text, row.name.text, {}});
      continue;
    }
    exportable({row.position, row.name.text, row.code.text, row.a.number, row.invF.number});
  }
  for (TLeftOutRow& left : sharing) {
    std::string others;
    for (const auto& [other, otherName] : rowsByCode[left.code])
      if (other != left.position)
        others +=
            (others.empty() ? "" : ", ") + std::to_string(other) + " (" + Excerpt(otherName) + ")";
    left.reason = "the code is also that of row " + others;
    leftOut.push_back(std::move(left));
  }
  // The rows sharing a code were appended after the others, so sorting by position restores the
  // table's order.
  std::stable_sort(leftOut.begin(), leftOut.end(), [](const TLeftOutRow& a, const TLeftOutRow& b) {
    return a.position < b.position;
  });
  return leftOut;
}
