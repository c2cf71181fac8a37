#pragma once

#include <QDialog>
#include <map>
#include <optional>
#include <string>

#include "lib/proj/epsg_ellipsoids.h"

class QLineEdit;
class QTreeWidget;

inline const QString kEpsgCaption = "New Ellipsoid from EPSG";
inline const QString kEpsgPrompt = "Code, or part of a name or of another name:";
inline QString EpsgNoMatchText(const QString& text) {
  return QString("No EPSG ellipsoid matches \"%1\".").arg(text);
}
inline QString EpsgSphereText(const QString& name, const QString& code) {
  return QString(
             "%1 (EPSG %2) is a sphere, which the flattening (1/f) cannot hold; it cannot be "
             "taken.")
      .arg(name, code);
}
// What the list says of an entry whose numbers New refuses.
inline const QString kEpsgRefusedSemiMajorAxis = "a ≤ 6,377,000 m";
inline const QString kEpsgRefusedFlattening = "1/f ≤ 297";
// A sphere, which the flattening box cannot hold (EpsgSphereText says so when
// one is taken).
inline const QString kEpsgRefusedSphere = "a sphere";
inline const QString kEpsgNoDatabase =
    "PROJ found no EPSG ellipsoids: its database proj.db (in Debian's package proj-data) is "
    "missing or cannot be read. Nothing was changed.";
inline const QString kEpsgProjMissing =
    "The EPSG ellipsoids are read with the PROJ library, which is not installed (libproj.so.25, "
    "in Debian's package libproj25). Nothing was changed.";

// 1/f as a New entry takes it; empty for a sphere. EPSG gives some ellipsoids
// by a and b: their 1/f is derived in extended precision like B, as a pasted
// definition's is, not taken from PROJ's double arithmetic.
std::optional<double> InverseFlatteningTaken(const TEpsgEllipsoid& ellipsoid);

// "New Ellipsoid from EPSG": PROJ's EPSG ellipsoids, one row each (code,
// name, a, 1/f, the name a code already in the table has there, and why New
// would refuse the numbers), narrowed as the user types to those whose code
// equals the text or whose name, another name or PROJ's own name of the same
// figure contains it, in any letter case and script, blanks, hyphens,
// underscores and dots aside. Up and
// Down move in the list; Enter or a double-click takes the current row, a
// sphere excepted (a message says why, and the dialog stays); Escape closes
// it.
class TEpsgDialog : public QDialog {
  Q_OBJECT

 public:
  // `namesInTable`: the table's names by code.
  TEpsgDialog(QWidget* parent, const TEpsgList& list,
              const std::map<std::string, std::string>& namesInTable);

  QLineEdit* FilterBox() const { return filter_; }
  QTreeWidget* List() const { return list_; }
  // The ellipsoid taken; null until accepted.
  const TEpsgEllipsoid* Taken() const { return taken_; }

  void accept() override;

 protected:
  // Up and Down in the box move in the list.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Narrow(const QString& text);

  const TEpsgList& ellipsoids_;
  QLineEdit* filter_;
  QTreeWidget* list_;
  const TEpsgEllipsoid* taken_ = nullptr;
};
