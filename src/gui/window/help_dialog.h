#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class TfrmSetEllipsoid;

inline const QString kHelpCaption = "Ellipsoid Editor Help";

// Every key of the window and what it does, in the order the help lists them.
const std::vector<std::pair<QString, QString>>& WindowKeys();

// "Ellipsoid Editor Help": the window's keys, the database file open and the
// folder safety copies go to. Read-only; Close or Escape ends it.
class THelpDialog : public QDialog {
  Q_OBJECT

 public:
  THelpDialog(QWidget* parent, const QString& databaseFile, const QString& safetyCopyDirectory);
};

// F1: the help for `form`.
void ShowHelp(TfrmSetEllipsoid& form);
