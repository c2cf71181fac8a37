// The checker decides most rows' B in doubles and derives B in extended
// precision only when that cannot decide. Whatever the row, its answer must
// be the derivation's: B is stale when it is farther than the tolerance from
// B as the editor derives it from A and INV_F.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "lib/check/table_checks.h"
#include "lib/rules/ellipsoid_rules.h"
#include "lib/rules/str_to_float.h"

namespace {

struct TOutcome {
  bool thrown = false;
  std::optional<double> derived;  // when stale
};

bool operator==(const TOutcome& x, const TOutcome& y) {
  return x.thrown == y.thrown && x.derived == y.derived;
}

TCell Number(double value) {
  TCell cell;
  cell.type = SQLITE_FLOAT;
  cell.number = value;
  return cell;
}

TOutcome Checked(double a, double b, double invF) {
  TEllipsoidRow row;
  row.a = Number(a);
  row.b = Number(b);
  row.invF = Number(invF);
  try {
    return {false, StaleSemiMinorAxis(row)};
  } catch (const std::exception&) {
    return {true, std::nullopt};
  }
}

// The editor's derivation, with nothing decided in doubles.
TOutcome Derived(double a, double b, double invF) {
  if (invF == 0 && b == a) return {};  // a sphere: its b is a, nothing to derive
  try {
    const double derived = ToStatementDouble(DeriveSemiMinorAxis(a, invF));
    if (std::fabs(b - derived) <= kSemiMinorAxisTolerance) return {};
    return {false, derived};
  } catch (const std::exception&) {
    return {true, std::nullopt};
  }
}

double EditorsB(double a, double invF) {
  return ToStatementDouble(DeriveSemiMinorAxis(a, invF));
}

struct TRow {
  double a, b, invF;
};

}  // namespace

TEST(StaleSemiMinorAxis, AgreesWithTheEditorsDerivationOnEveryRow) {
  std::vector<TRow> rows;
  // Around the tolerance and its half, ulps apart, for real figures and for
  // ones whose A and A/INV_F nearly cancel (INV_F near 1).
  for (const auto& [a, invF] : std::vector<std::pair<double, double>>{{6378137, 298.257223563},
                                                                      {6377397.155, 299.1528128},
                                                                      {6378206.4, 294.978698213898},
                                                                      {1, 1.0000001},
                                                                      {3e8, 300},
                                                                      {1e-3, 298.25},
                                                                      {6378137, -298.257223563}}) {
    const double editors = EditorsB(a, invF);
    for (const double offset : {0.0, kSemiMinorAxisTolerance, kSemiMinorAxisTolerance / 2})
      for (const double sign : {1.0, -1.0}) {
        double b = editors + sign * offset;
        for (int step = 0; step < 4; ++step) b = std::nextafter(b, 0.0);
        for (int step = 0; step < 9; ++step, b = std::nextafter(b, INFINITY))
          rows.push_back({a, b, invF});
      }
  }
  // Where the derivation fails or overflows, and far outside any figure.
  for (const TRow row : std::vector<TRow>{{6378137, 0, 0},
                                          {0, 0, 0},
                                          {1e308, 1e308, -1},
                                          {1e308, 1e308, 1e-300},
                                          {1e-300, 0, 1e-300},
                                          {6378137, 6356752.314245179, 1e300},
                                          {-6378137, -6356752.314245179, 298.257223563}})
    rows.push_back(row);
  // Random figures, B a few tolerances either side of the editor's.
  std::mt19937_64 random(20261216);
  std::uniform_real_distribution<double> exponent(-3, 9), invF(-1e4, 1e6), tolerances(-3, 3);
  for (int index = 0; index < 200000; ++index) {
    const double a = std::pow(10.0, exponent(random)), f = invF(random);
    rows.push_back({a, EditorsB(a, f) + tolerances(random) * kSemiMinorAxisTolerance, f});
  }
  int mismatches = 0;
  for (const TRow& row : rows) {
    const TOutcome checked = Checked(row.a, row.b, row.invF);
    const TOutcome derived = Derived(row.a, row.b, row.invF);
    if (checked == derived || ++mismatches > 5) continue;
    ADD_FAILURE() << std::hexfloat << "A " << row.a << ", B " << row.b << ", INV_F " << row.invF
                  << ": checked "
                  << (checked.thrown    ? "threw"
                      : checked.derived ? "stale"
                                        : "ok")
                  << ", derived "
                  << (derived.thrown    ? "threw"
                      : derived.derived ? "stale"
                                        : "ok");
  }
  EXPECT_EQ(mismatches, 0);
}
