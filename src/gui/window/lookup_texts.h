// Every text that Go to, the details and the WKT/PROJ keys show the user.
#pragma once

#include <QString>

inline const QString kGoToCaption = "Go to Ellipsoid";
inline const QString kGoToPrompt = "Code or part of the name:";
// A single arg() call replaces %1 once, so a "%1" typed by the user is shown as it stands: the
// text abc%1 gives No ellipsoid matches "abc%1".
inline QString NoMatchText(const QString& text) {
  return QString("No ellipsoid matches \"%1\".").arg(text);
}

inline const QString kDetailsCaption = "Ellipsoid Details";
// Stands for a figure that a box's text, not being a number, cannot give.
inline const QString kNoFigure = "—";

inline const QString kCopyCaption = "Copy as WKT";
// CopyAsWkt tests the semi-major axis first, so when neither box holds a number only this message
// appears.
inline const QString kCopySemiMajorNotNumber =
    "The semi-major axis is not a number; nothing was copied.";
inline const QString kCopyFlatteningNotNumber =
    "The flattening (1/f) is not a number; nothing was copied.";

inline const QString kPasteCaption = "Paste Definition";
inline const QString kPasteNoDefinition =
    "The clipboard holds no ellipsoid definition: WKT (ELLIPSOID[...], SPHEROID[...]), a PROJ "
    "string (+a= +rf=, +a= +b=, +ellps=) or a code of PROJ's database (EPSG:7030, "
    "urn:ogc:def:ellipsoid:EPSG::7030, ESRI:..., IGNF:...). Nothing was changed.";
inline const QString kPasteTooLarge =
    "The clipboard holds more than any ellipsoid definition (over 256 KB, or a PROJ string of "
    "over 200 parameters); it was not read. Nothing was changed.";
// With a equal to b the flattening f = (a - b) / a is 0 and 1/f has no finite value.
// PasteDefinition shows this before it fills a box, which is what makes the last sentence true.
inline const QString kPasteSphere =
    "The definition is a sphere, which the flattening (1/f) cannot hold. Nothing was changed.";
inline const QString kPasteProjMissing =
    "Definitions are read with the PROJ library, which is not installed (libproj.so.25, in "
    "Debian's package libproj25). Nothing was changed.";
