#include "lib/check/table_checks.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "lib/rules/ellipsoid_rules.h"
#include "lib/rules/str_to_float.h"
#include "lib/rules/trim.h"

namespace {

struct TField {
  const char* column;
  TCell TEllipsoidRow::*cell;
  bool numeric;
};

constexpr TField kFields[] = {
    {"NAME", &TEllipsoidRow::name, false}, {"CODE", &TEllipsoidRow::code, false},
    {"A", &TEllipsoidRow::a, true},        {"B", &TEllipsoidRow::b, true},
    {"INV_F", &TEllipsoidRow::invF, true},
};

void CheckFields(const TEllipsoidRow& row, std::vector<TFinding>& findings) {
  for (const TField& field : kFields) {
    const TCell& cell = row.*field.cell;
    const std::string column = field.column;
    if (cell.IsNull())
      findings.push_back({&row, "null", column + " is NULL"});
    else if (!cell.IsNumber() && Trim(cell.text).empty())
      findings.push_back({&row, "empty", column + " is empty"});
    else if (field.numeric && !cell.IsNumber())
      findings.push_back({&row, "not-a-number", column + " is not a number: '" + cell.text + "'"});
  }
}

// The editor writes B as it derives it from A and INV_F; a row whose B is
// another was written by something else, or its A or INV_F changed since.
void CheckSemiMinorAxis(const TEllipsoidRow& row, std::vector<TFinding>& findings) {
  if (!row.a.IsNumber() || !row.b.IsNumber() || !row.invF.IsNumber()) return;
  double derived;
  try {
    derived = ToStatementDouble(DeriveSemiMinorAxis(row.a.number, row.invF.number));
  } catch (const std::exception& error) {
    findings.push_back(
        {&row, "stale-b", std::string("B cannot be derived from A and INV_F: ") + error.what()});
    return;
  }
  const double apart = std::fabs(row.b.number - derived);
  if (!(apart <= kSemiMinorAxisTolerance))
    findings.push_back({&row, "stale-b",
                        "B is " + NumberText(row.b.number) + " m, but A and INV_F give " +
                            NumberText(derived) + " m (" + DistanceText(apart) + " apart)"});
}

struct TPlausibleRange {
  const char* kind;
  const char* column;
  const double (&bounds)[2];
  const char* unit;
  const char* written;  // the range as the finding states it
};

const TPlausibleRange kSemiMajorAxisRange = {"implausible-a", "A", kPlausibleSemiMajorAxis, " m",
                                             "6,300,000 to 6,400,000 m"};
const TPlausibleRange kInverseFlatteningRange = {"implausible-inv-f", "INV_F",
                                                 kPlausibleInverseFlattening, "", "250 to 350"};

void CheckRange(const TEllipsoidRow& row, const TCell& cell, const TPlausibleRange& range,
                std::vector<TFinding>& findings) {
  if (!cell.IsNumber() || (cell.number >= range.bounds[0] && cell.number <= range.bounds[1]))
    return;
  findings.push_back({&row, range.kind,
                      std::string(range.column) + " is " + NumberText(cell.number) + range.unit +
                          ", outside " + range.written +
                          " (a plausibility range, not a rule: a slipped digit?)"});
}

}  // namespace

std::vector<TFinding> CheckTable(const std::vector<TEllipsoidRow>& rows) {
  std::map<std::string, std::vector<int>> positionsOfCode;
  for (const TEllipsoidRow& row : rows)
    if (!row.code.IsNull()) positionsOfCode[row.code.text].push_back(row.position);

  std::vector<TFinding> findings;
  for (const TEllipsoidRow& row : rows) {
    if (const auto& positions = positionsOfCode[row.code.text];
        !row.code.IsNull() && positions.size() > 1) {
      std::string list;
      for (const int position : positions)
        list += (list.empty() ? "" : ", ") + std::to_string(position);
      findings.push_back({&row, "duplicate-code",
                          "the code " + row.code.text + " is used by " +
                              std::to_string(positions.size()) + " rows: " + list});
    }
    CheckFields(row, findings);
    CheckSemiMinorAxis(row, findings);
    CheckRange(row, row.a, kSemiMajorAxisRange, findings);
    CheckRange(row, row.invF, kInverseFlatteningRange, findings);
  }
  return findings;
}
