// The checks of one row that need nothing but the row: NULL and empty
// fields, numbers that are no numbers or not finite, blanks around a code, a
// stale B, and A and INV_F outside the ranges every figure of the Earth
// falls in (with a hint where the cause is plain: A in feet, f typed for
// 1/f).
#pragma once

#include <exception>
#include <optional>
#include <vector>

#include "lib/check/finding.h"

// A B this far from the editor's own derivation from A and INV_F is stale.
inline constexpr double kSemiMinorAxisTolerance = 1e-6;  // metres
// Plausibility ranges, not rules of the editor: a value outside them is most
// likely a slipped digit.
inline constexpr double kPlausibleSemiMajorAxis[2] = {6300000, 6400000};
inline constexpr double kPlausibleInverseFlattening[2] = {250, 350};
// The ranges as a message states them.
inline constexpr const char* kPlausibleSemiMajorAxisText = "6,300,000 to 6,400,000 m";
inline constexpr const char* kPlausibleInverseFlatteningText = "250 to 350";
// The international foot: an A about 3.28 times a plausible one was most
// likely given in feet.
inline constexpr double kMetresPerFoot = 0.3048;

// A sphere, as proj.db holds ESRI's: INV_F exactly 0 and B equal to A. Its
// INV_F, outside the plausibility range, is no slip, and its B is the one A
// and INV_F give.
bool IsSphere(const TEllipsoidRow& row);

// Appends the row's findings to `findings`, in a fixed order.
void CheckRow(const TEllipsoidRow& row, std::vector<TFinding>& findings);

// B as the editor derives and stores it from the row's A and INV_F, when B
// is stale (more than the tolerance from it); nothing when B is not stale or
// A, B or INV_F is no finite number. Throws the derivation's error (a zero
// INV_F, say).
std::optional<double> StaleSemiMinorAxis(const TEllipsoidRow& row);
// The finding for a row whose B StaleSemiMinorAxis could not derive.
TFinding UnderivableSemiMinorAxis(const TEllipsoidRow& row, const std::exception& error);
