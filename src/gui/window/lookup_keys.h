#pragma once

#include <QObject>
#include <QString>

class TfrmSetEllipsoid;

// The window's keys for finding, seeing and carrying an ellipsoid:
// - Ctrl+F, Go to: "Go to Ellipsoid" by code or part of the name, moving the
//   way the arrows move; nothing while the record set is closed.
// - F2, Details: "Ellipsoid Details" of the boxes as Apply reads them.
// - Ctrl+Shift+C, Copy as WKT: the WKT2:2019 ELLIPSOID node on the clipboard.
// - Ctrl+Shift+V, Paste: a WKT, PROJ or EPSG definition on the clipboard
//   fills the boxes of a pending New entry; nothing otherwise.
// - Ctrl+Shift+N, New from EPSG: an EPSG ellipsoid of PROJ's starts a New entry.
// - F1, Help: "Ellipsoid Editor Help", every key of the window.
// None of them writes to the database; each runs under the error guard.
class TLookupKeys : public QObject {
  Q_OBJECT

 public:
  explicit TLookupKeys(TfrmSetEllipsoid& form);

  void GoTo();
  void ShowDetails();
  void CopyAsWkt();
  void PasteDefinition();
  void NewFromEpsg();
  void ShowHelp();

 private:
  TfrmSetEllipsoid& form_;
  // What the last paste put into the name and code boxes, until the user
  // edits that box: a later definition without a name or code clears it
  // rather than leave it beside other figures. Empty when nothing stands.
  QString pastedName_;
  QString pastedCode_;
  bool pasting_ = false;
};
