/*
 * Composes the error text and shows it in a modal box, reducing the answer to one bool.
 */
#include "gui/app/error_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

QString ApplicationErrorText(const QString& message) {
  QString prepared = message;
  // "Disk full" becomes "Disk full.", while an empty message stays empty.
  if (!prepared.isEmpty() && !prepared.endsWith('.')) prepared += '.';
  // One arg() call fills all three places in a single pass, so a "%2" inside the message stays
  // literal.
  return QString(
             "%1%2Press OK to ignore and risk data corruption.%3Press Cancel to kill the "
             "program.")
      .arg(prepared, QString("\r\r"), QString("\r"));
}

bool ShowApplicationError(const QString& title, const QString& message) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(title);
  box.setIcon(QMessageBox::Critical);
  // The text is built with carriage returns; a label breaks lines at "\n".
  box.setText(ApplicationErrorText(message).replace('\r', '\n'));
  // Otherwise Qt could take a message containing tags for rich text.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(ok);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == ok;
}
