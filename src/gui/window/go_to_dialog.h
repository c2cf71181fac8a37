#pragma once

#include <QDialog>
#include <functional>

#include "lib/data/row_cache.h"

class QCompleter;
class QLineEdit;

// "Go to Ellipsoid": one line edit with a completer over `suggestions`. Enter
// looks the trimmed text up with `find`; a row found ends the dialog
// (Accepted, FoundRow()), no row keeps it open after saying so. Escape
// cancels. An error that `find` raises is reported and keeps it open.
class TGoToDialog : public QDialog {
  Q_OBJECT

 public:
  using TFind = std::function<const TRow*(const QString& text)>;
  TGoToDialog(QWidget* parent, const QStringList& suggestions, TFind find);

  QLineEdit* TextBox() const { return text_; }
  const TRow* FoundRow() const { return found_; }

  void accept() override;

 protected:
  // Enter in the completer's list goes at once, with the chosen suggestion
  // if there is one, rather than only closing the list.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* text_;
  QCompleter* completer_;
  TFind find_;
  const TRow* found_ = nullptr;
};
