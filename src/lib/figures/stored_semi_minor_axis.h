// The semi-minor axis Apply writes for stored numbers that nobody typed over.
#pragma once

// Each stored double is read as Apply reads a box holding the shortest text
// that gives it back (ShortestBoxText, then TryStrToFloat), so that B is
// derived, in extended precision, from the digits the user sees and would
// type: Everest 1830's stored 6377276.345 and 300.8017 give the correctly
// rounded b of those published figures, not of their binary neighbours.
// Throws EOverflow as the derivation does; finite values only.
double SemiMinorAxisOfStored(double semiMajorAxis, double inverseFlattening);
