#include "lib/export/exportable_rows.h"

#include <map>
#include <optional>

#include "lib/check/ellipsoid_rows.h"
#include "lib/check/finding.h"
#include "lib/check/table_checks.h"
#include "lib/cli/untrusted_text.h"
#include "lib/rules/trim.h"

namespace {

// The number of UTF-8 characters, as SQLite's length() counts a text.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string RangeText(const double (&range)[2], const char* unit) {
  return NumberText(range[0]) + " to " + NumberText(range[1]) + unit;
}

std::optional<std::string> NumberProblem(const char* column, const TCell& cell,
                                         const double (&range)[2], const char* unit) {
  const std::string name = column;
  if (cell.type == SQLITE_TEXT) return name + " is not a number: '" + Excerpt(cell.text) + "'";
  if (!cell.IsNumber()) return name + " is not a number: " + ValueText(cell);
  if (!cell.IsFiniteNumber()) return name + " is not a finite number";
  if (cell.number < range[0] || cell.number > range[1])
    return name + " " + NumberText(cell.number) + " lies outside the plausible " +
           RangeText(range, unit);
  return std::nullopt;
}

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
  return NumberProblem("INV_F", row.invF, kPlausibleInverseFlattening, "");
}

std::string Shown(const TCell& cell) {
  return cell.IsNull() ? "NULL" : cell.text;
}

}  // namespace

TExportSelection SelectExportableRows(const TPlainDatabase& file) {
  TExportSelection selection;
  std::vector<TLeftOutRow> ownProblems;
  // The position and name of every row with a code, so that all rows of a
  // shared code text are left out, whichever is read first.
  std::map<std::string, std::vector<std::pair<int, std::string>>> rowsByCode;
  TEllipsoidRowReader reader(file);
  TEllipsoidRow row;
  while (reader.Next(row)) {
    if (!row.code.IsNull() && !row.code.IsBlob())
      rowsByCode[row.code.text].emplace_back(row.position, Shown(row.name));
    if (std::optional<std::string> problem = Problem(row)) {
      ownProblems.push_back({row.position, Shown(row.code), Shown(row.name), *problem});
      continue;
    }
    selection.rows.push_back(
        {row.position, row.name.text, row.code.text, row.a.number, row.invF.number});
  }

  std::map<int, std::string> sharedBy;  // position -> the other rows
  for (const auto& [code, sharing] : rowsByCode) {
    if (sharing.size() < 2) continue;
    for (const auto& [position, name] : sharing) {
      std::string others;
      for (const auto& [other, otherName] : sharing)
        if (other != position)
          others += (others.empty() ? "" : ", ") + std::to_string(other) + " (" +
                    Excerpt(otherName) + ")";
      sharedBy[position] = "the code is also that of row " + others;
    }
  }
  std::vector<TExportableRow> kept;
  std::size_t problem = 0;
  for (TExportableRow& exportable : selection.rows) {
    // Merge the rows with problems of their own in the table's order.
    while (problem < ownProblems.size() && ownProblems[problem].position < exportable.position)
      selection.leftOut.push_back(std::move(ownProblems[problem++]));
    if (const auto shared = sharedBy.find(exportable.position); shared != sharedBy.end()) {
      selection.leftOut.push_back(
          {exportable.position, exportable.code, exportable.name, shared->second});
      continue;
    }
    kept.push_back(std::move(exportable));
  }
  while (problem < ownProblems.size())
    selection.leftOut.push_back(std::move(ownProblems[problem++]));
  selection.rows = std::move(kept);
  return selection;
}
