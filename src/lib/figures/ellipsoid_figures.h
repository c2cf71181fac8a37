// The figures of an ellipsoid as the editor derives them: the semi-minor axis
// exactly as Apply writes it, and the usual derived quantities. All arithmetic
// runs in the 80-bit extended type, like Apply's; each figure is rounded once
// to a double at the end.
#pragma once

#include <optional>

#include "lib/rules/ellipsoid_rules.h"

// A figure is empty when a number it needs is not a number or beyond the
// double range (a and 1/f are then empty too), or when it has no finite value. A zero 1/f is a
// sphere: b = a, f = e^2 = e'^2 = n = 0, every radius a and the quadrant pi a / 2. The radii and
// the quadrant are empty unless 0 <= e^2 < 1 and b > 0: an oblate ellipsoid or a sphere.
struct TEllipsoidFigures {
  std::optional<double> semiMajorAxis;         // a
  std::optional<double> inverseFlattening;     // 1/f
  std::optional<double> semiMinorAxis;         // b = a - a/(1/f), as Apply writes it; a sphere's a
  std::optional<double> flattening;            // f
  std::optional<double> eccentricitySquared;   // e^2 = f (2 - f)
  std::optional<double> secondEccentricitySq;  // e'^2 = e^2 / (1 - e^2)
  std::optional<double> thirdFlattening;       // n = f / (2 - f)
  std::optional<double> meanRadius;            // (2a + b) / 3
  // R2: the sphere of the same surface area,
  // sqrt((a^2 + b^2 atanh(e) / e) / 2).
  std::optional<double> authalicRadius;
  std::optional<double> volumetricRadius;        // R3 = cbrt(a^2 b), the sphere of the same volume
  std::optional<double> polarRadiusOfCurvature;  // c = a^2 / b
  // The distance along a meridian from the equator to a pole,
  // (pi/2) a/(1 + n) sum_k binom(1/2, k)^2 n^(2k).
  std::optional<double> meridianQuadrant;
};

// The figures of the numbers as Apply reads them from the boxes.
TEllipsoidFigures FiguresOf(const TNumberEntry& semiMajorAxis,
                            const TNumberEntry& inverseFlattening);

// 1/f = a / (a - b) for an ellipsoid given by its two axes, rounded once to a
// double; empty for a sphere (a = b) or axes that give no finite ratio.
std::optional<double> InverseFlatteningFromAxes(double semiMajorAxis, double semiMinorAxis);
