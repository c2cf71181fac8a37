/*
 * Binds a line edit's text to a field with the help of two flags: showing_ marks text the control
 * itself puts in, modified_ marks text not yet written to the field. Printable keys pass a filter
 * that asks for edit state before the text changes. Losing the focus writes modified text to the
 * field and then shows the field's value again.
 */
#include "controls/db_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "controls/application_link.h"
#include "controls/field_text.h"
#include "data/field.h"

namespace {

constexpr int kUnlimited = 32767;  // QLineEdit's "no limit"

// Focus that moves with the window or a popup does not count as entering or leaving the edit, so
// unsaved text survives a switch to another window.
bool IsWindowActivation(const QFocusEvent* event) {
  return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

bool IsPrintable(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.isEmpty() || text[0].unicode() < 32 || text[0].unicode() == 127) return false;
  return (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

}  // namespace

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
  QLineEdit::setMaxLength(kUnlimited);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!showing_) modified_ = true;
  });
}

void TDBEdit::setMaxLength(int length) {
  maxLength_ = length;
  ApplyMaxLength();
}

void TDBEdit::ApplyMaxLength() {
  QLineEdit::setMaxLength(maxLength_ > 0 ? maxLength_ : kUnlimited);
}

void TDBEdit::SetReadOnly(bool readOnly) {
  setReadOnly(readOnly);
  link_.ReadOnly = readOnly;
}

void TDBEdit::Show(const QString& text) {
  showing_ = true;
  setText(text);
  showing_ = false;
  modified_ = false;
}

void TDBEdit::ActiveChange() {
  // Dropping the limit lets the next string field shown supply its own width.
  if (!link_.Active()) {
    maxLength_ = 0;
    ApplyMaxLength();
  }
}

void TDBEdit::DataChange() {
  const TField* field = link_.Active() ? link_.Field() : nullptr;
  // A limit of 0 takes the field's width, so Size() 40 gives 40. It is applied before Show, which
  // may therefore cut a longer value; Show leaves modified_ false, so UpdateData does not write
  // the cut text back.
  if (field != nullptr && maxLength_ == 0 && field->DataType() == TFieldType::ftString &&
      field->Size() > 0) {
    maxLength_ = field->Size();
    ApplyMaxLength();
  }
  setAlignment(field != nullptr && IsRightAligned(*field) ? Qt::AlignRight | Qt::AlignVCenter
                                                          : Qt::AlignLeft | Qt::AlignVCenter);
  // A record set without rows gives null values: the empty text.
  Show(field != nullptr ? QString::fromStdString(FieldDisplayText(*field)) : QString());
  if (hasFocus() && link_.CanModify()) selectAll();
}

void TDBEdit::UpdateData() {
  if (!modified_ || link_.Field() == nullptr) return;
  SetFieldText(*link_.Field(), text().toStdString());
  modified_ = false;
}

bool TDBEdit::RequestEdit() {
  // Stays false when Edit() fails, so callers treat an error like a refusal.
  bool editing = false;
  RunGuarded([&] { editing = link_.Edit(); });
  return editing;
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
  // Handled before the printable test, which would hand both to QLineEdit without asking for edit
  // state.
  if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
    if (link_.CanModify() && !RequestEdit()) return;
    QLineEdit::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Escape:
      // Showing the field again discards the typed text; the record set keeps its state.
      DataChange();
      selectAll();
      event->accept();
      return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (link_.Active() && !link_.CanModify()) return event->accept();
      if (link_.CanModify() && !RequestEdit()) return event->accept();
      QLineEdit::keyPressEvent(event);
      return;
    default:
      break;
  }
  if (!IsPrintable(event)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // Converted first, so that the field judges the character that will really be inserted.
  QString typed = event->text();
  if (charCase_ == TEditCharCase::ecUpperCase) typed = typed.toUpper();
  if (charCase_ == TEditCharCase::ecLowerCase) typed = typed.toLower();
  const TField* field = link_.Field();
  // RequestEdit comes last: a character the field refuses does not start an edit.
  if (!link_.CanModify() || !FieldAcceptsCharacter(*field, typed.toStdString()) || !RequestEdit()) {
    event->accept();
    return;
  }
  if (typed == event->text()) {
    QLineEdit::keyPressEvent(event);
  } else {
    // With ecUpperCase, typing "a" makes typed "A" while the event still holds "a"; the copy
    // carries the converted text.
    QKeyEvent converted(event->type(), event->key(), event->modifiers(), typed);
    QLineEdit::keyPressEvent(&converted);
  }
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (!IsWindowActivation(event)) {
    DataChange();
    selectAll();
  }
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (IsWindowActivation(event)) return;
  if (link_.Editing() && link_.CanModify()) {
    if (!RunGuarded([this] { UpdateData(); })) return;  // text and flag stay for a retry
  }
  DataChange();
}
