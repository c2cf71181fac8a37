#pragma once

#include <QDialog>
#include <optional>

#include "lib/figures/ellipsoid_figures.h"

class QFormLayout;
class QLineEdit;

// What "Ellipsoid Details" shows: the shown row's boxes as Apply reads them,
// its stored B, and where it comes from.
struct TEllipsoidDetails {
  std::string name;
  std::string code;  // trimmed, as Apply reads it
  TEllipsoidFigures figures;
  std::optional<double> storedSemiMinorAxis;  // empty for null or no B column
  // How many rows of the file have the code, as Apply and Delete compare it;
  // empty when it could not be read (no table open, no code, a read error).
  std::optional<int> rowsWithCode;
  std::string databaseFile;
  int position = 0;  // 1-based among the rows read; 0 without a row
  int rowsRead = 0;
  bool allRowsRead = false;
};

// The read-only "Ellipsoid Details" dialog. Each value is a read-only line
// edit, so that it can be selected and copied; the WKT and PROJ texts have a
// Copy button each. Close or Escape ends it. It changes nothing.
class TDetailsDialog : public QDialog {
  Q_OBJECT

 public:
  TDetailsDialog(QWidget* parent, const TEllipsoidDetails& details);

  // The value shown under `objectName`, e.g. "semiMinorAxis".
  QString Value(const QString& objectName) const;

 private:
  QLineEdit* MakeValue(const QString& objectName, const QString& value);
  void AddValue(QFormLayout* layout, const QString& label, const QString& objectName,
                const QString& value);
};
