#include "lib/check/table_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

bool IsTrimmable(char c) {
  return static_cast<unsigned char>(c) < 33;  // as Trim() has it
}

// Whether Trim() leaves nothing of `text`, without making the trimmed text.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), IsTrimmable);
}

void CheckFields(const TEllipsoidRow& row, std::vector<TFinding>& findings) {
  for (const TField& field : kFields) {
    const TCell& cell = row.*field.cell;
    // The common cases, decided at once: a number where one belongs, a
    // text (or a number) that does not begin blank in NAME or CODE.
    if (cell.IsFiniteNumber()) continue;
    if (!field.numeric && cell.type == SQLITE_TEXT && !cell.text.empty() &&
        !IsTrimmable(cell.text.front()))
      continue;
    const std::string column = field.column;
    if (cell.IsNull())
      findings.push_back(FindingOf(row, "null", column + " is NULL"));
    else if (field.numeric && cell.IsBlob())
      findings.push_back(
          FindingOf(row, "not-a-number", column + " is not a number: " + ValueText(cell)));
    else if (field.numeric && cell.IsNumber() && !cell.IsFiniteNumber())
      findings.push_back(FindingOf(row, "not-a-number",
                                   column + " is not a finite number: " +
                                       (cell.number > 0 ? "infinity" : "minus infinity")));
    else if (!cell.IsNumber() && IsBlank(cell.text))
      findings.push_back(FindingOf(row, "empty", column + " is empty"));
    else if (field.numeric && !cell.IsNumber())
      findings.push_back(
          FindingOf(row, "not-a-number", column + " is not a number: " + ValueText(cell)));
  }
}

// Delete and Go to take a code exactly as typed, so ' 7030' is another code
// than '7030' that looks the same in the window.
void CheckCodeBlanks(const TEllipsoidRow& row, std::vector<TFinding>& findings) {
  const std::string& code = row.code.text;
  if (row.code.IsNull() || row.code.IsNumber() || code.empty() ||
      (!IsTrimmable(code.front()) && !IsTrimmable(code.back())))
    return;
  const std::string trimmed = Trim(code);
  if (trimmed.empty() || trimmed.size() == code.size()) return;
  const bool before = !code.starts_with(trimmed), after = !code.ends_with(trimmed);
  const char* where = before && after ? "before and after it" : before ? "before it" : "after it";
  findings.push_back(FindingOf(row, "code-blanks",
                               "the code '" + code + "' has a blank " + where +
                                   ", which Delete and Go to take as part of the code"));
}

// The editor writes B as it derives it from A and INV_F; a row whose B is
// another was written by something else, or its A or INV_F changed since.
void CheckSemiMinorAxis(const TEllipsoidRow& row, std::vector<TFinding>& findings) {
  std::optional<double> derived;
  try {
    derived = StaleSemiMinorAxis(row);
  } catch (const std::exception& error) {
    findings.push_back(UnderivableSemiMinorAxis(row, error));
    return;
  }
  if (derived)
    findings.push_back(FindingOf(row, "stale-b",
                                 "B is " + NumberText(row.b.number) + " m, but A and INV_F give " +
                                     NumberText(*derived) + " m (" +
                                     DistanceText(std::fabs(row.b.number - *derived)) + " apart)"));
}

// Whether `b` is within kSemiMinorAxisTolerance of the editor's derivation
// from `a` and `invF`, decided in doubles: most rows are, and skip the
// derivation in extended precision, which costs as much as reading the
// row's numbers. With u = 2⁻⁵³ and q = a / invF, a - q in doubles is within
// 3(|a| + |q|)u of the exact value, the editor's derivation (extended
// precision, rounded to a double) within 2(|a| + |q|)u: the two are within
// (|a| + |q|)·2⁻⁵⁰, and half the tolerance is left for the rounding of this
// test. False decides nothing: the derivation then decides. It is false for
// any |a| + |q| beyond about 3·10⁸, far from where the derivation
// overflows, and for a NaN or an infinite q.
bool CertainlyWithinTolerance(double a, double b, double invF) {
  const double quotient = a / invF;
  return std::fabs(b - (a - quotient)) + (std::fabs(a) + std::fabs(quotient)) * 0x1p-49 <=
         kSemiMinorAxisTolerance / 2;
}

struct TPlausibleRange {
  const char* kind;
  const char* column;
  const double (&bounds)[2];
  const char* unit;
  const char* written;  // the range as the finding states it
};

const TPlausibleRange kSemiMajorAxisRange = {"implausible-a", "A", kPlausibleSemiMajorAxis, " m",
                                             kPlausibleSemiMajorAxisText};
const TPlausibleRange kInverseFlatteningRange = {
    "implausible-inv-f", "INV_F", kPlausibleInverseFlattening, "", kPlausibleInverseFlatteningText};

bool Plausible(double value, const TPlausibleRange& range) {
  return value >= range.bounds[0] && value <= range.bounds[1];
}

// The likely cause of a value outside its range: where the cause is plain,
// the value as it would read then; else a slipped digit.
std::string Hint(const TCell& cell, const TPlausibleRange& range) {
  char text[96];
  if (&range == &kSemiMajorAxisRange && Plausible(cell.number * kMetresPerFoot, range)) {
    std::snprintf(text, sizeof text, "A in feet? %.3f ft is %.3f m", cell.number,
                  cell.number * kMetresPerFoot);
    return text;
  }
  if (&range == &kInverseFlatteningRange && cell.number > 0 && cell.number < 1) {
    std::snprintf(text, sizeof text, "1/f typed as f? 1/%s is %.10g",
                  NumberText(cell.number).c_str(), 1 / cell.number);
    return text;
  }
  return "a slipped digit?";
}

void CheckRange(const TEllipsoidRow& row, const TCell& cell, const TPlausibleRange& range,
                std::vector<TFinding>& findings) {
  if (!cell.IsFiniteNumber() || Plausible(cell.number, range)) return;
  findings.push_back(FindingOf(
      row, range.kind,
      std::string(range.column) + " is " + NumberText(cell.number) + range.unit + ", outside " +
          range.written + " (a plausibility range, not a rule: " + Hint(cell, range) + ")"));
}

}  // namespace

bool IsSphere(const TEllipsoidRow& row) {
  return row.invF.IsNumber() && row.invF.number == 0 && row.a.IsFiniteNumber() &&
         row.b.IsNumber() && row.b.number == row.a.number;
}

std::optional<double> StaleSemiMinorAxis(const TEllipsoidRow& row) {
  if (!row.a.IsFiniteNumber() || !row.b.IsFiniteNumber() || !row.invF.IsFiniteNumber() ||
      IsSphere(row))
    return std::nullopt;
  if (CertainlyWithinTolerance(row.a.number, row.b.number, row.invF.number)) return std::nullopt;
  const double derived = ToStatementDouble(DeriveSemiMinorAxis(row.a.number, row.invF.number));
  if (std::fabs(row.b.number - derived) <= kSemiMinorAxisTolerance) return std::nullopt;
  return derived;
}

void CheckRow(const TEllipsoidRow& row, std::vector<TFinding>& findings) {
  CheckFields(row, findings);
  CheckCodeBlanks(row, findings);
  CheckSemiMinorAxis(row, findings);
  CheckRange(row, row.a, kSemiMajorAxisRange, findings);
  if (!IsSphere(row)) CheckRange(row, row.invF, kInverseFlatteningRange, findings);
}

TFinding UnderivableSemiMinorAxis(const TEllipsoidRow& row, const std::exception& error) {
  return FindingOf(row, "stale-b",
                   std::string("B cannot be derived from A and INV_F: ") + error.what());
}
