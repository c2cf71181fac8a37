/*
 * Looks up what the user typed or picked from the completer and closes only once a row is found.
 * The Go button and Enter in the completer's list both end in accept(), which stores the row
 * before the base class ends the dialog, so FoundRow() is non-null whenever exec() returns
 * Accepted.
 */
#include "gui/window/go_to_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/controls/application_link.h"
#include "gui/controls/message_dlg.h"
#include "gui/window/lookup_texts.h"

// completer_ takes text_ as its parent, so text_ must stay declared before it in the class.
TGoToDialog::TGoToDialog(QWidget* parent, const QStringList& suggestions, TFind find)
    : QDialog(parent),
      text_(new QLineEdit(this)),
      completer_(new QCompleter(suggestions, text_)),
      find_(std::move(find)) {
  setObjectName("GoToDialog");
  setWindowTitle(kGoToCaption);
  setModal(true);
  auto* prompt = new QLabel(kGoToPrompt, this);
  prompt->setBuddy(text_);
  text_->setObjectName("GoToText");
  text_->setAccessibleName(kGoToPrompt);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setFilterMode(Qt::MatchContains);
  text_->setCompleter(completer_);
  // Filters installed later run first: this one before the completer's own.
  completer_->popup()->installEventFilter(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("&Go");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(text_);
  layout->addWidget(buttons);
}

void TGoToDialog::accept() {
  const QString text = text_->text().trimmed();
  const TRow* found = nullptr;
  // A false return means find_ raised an error; without leaving here, the null `found` would also
  // bring up the no-match message.
  if (!RunGuarded([&] { found = find_(text); })) return;
  if (found == nullptr) {
    MessageDlg(kGoToCaption, NoMatchText(text), mtInformation, MsgDlgSet({mbOK}), 0);
    text_->setFocus();
    return;
  }
  found_ = found;
  QDialog::accept();
}

bool TGoToDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched != completer_->popup() || event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
  const QModelIndex chosen = completer_->popup()->currentIndex();
  if (chosen.isValid()) text_->setText(chosen.data(completer_->completionRole()).toString());
  // Hidden first, since accept() may open a message box while the list is still up.
  completer_->popup()->hide();
  accept();
  // Consumes the key, so the completer's own filter does not handle the same Enter again.
  return true;
}
