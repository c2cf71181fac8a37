#include "gui/controls/db_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>
#include <limits>

#include "gui/controls/application_link.h"
#include "lib/binding/field_text.h"
#include "lib/data/field.h"

namespace {

bool IsWindowActivation(const QFocusEvent* event) {
  return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

bool IsPrintable(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.isEmpty() || text[0].unicode() < 32 || text[0].unicode() == 127) return false;
  return (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

// The first `count` characters of `text`: a surrogate pair is one character
// and is never split.
QStringView LeftCharacters(QStringView text, qsizetype count) {
  qsizetype end = 0;
  for (; end < text.size() && count > 0; --count) {
    const bool pair =
        text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
    end += pair ? 2 : 1;
  }
  return text.left(end);
}

qsizetype CharacterCount(QStringView text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) ++count;
  }
  return count;
}

// `after` is `before` changed by the user. When the change makes the text
// longer than `limit` characters, it keeps only as many whole characters of
// what it inserted as fit (none when `before` already fills the limit);
// `cursor` is then the end of what was kept.
QString WithinLimit(const QString& before, const QString& after, int limit, int& cursor) {
  const qsizetype afterCount = CharacterCount(after);
  if (limit <= 0 || afterCount <= limit || afterCount <= CharacterCount(before)) return after;
  const qsizetype common = std::min(before.size(), after.size());
  qsizetype prefix = 0;
  while (prefix < common && before[prefix] == after[prefix]) ++prefix;
  if (prefix > 0 && before[prefix - 1].isHighSurrogate()) --prefix;  // the pair differs
  qsizetype suffix = 0;
  while (suffix < common - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  if (suffix > 0 && before[before.size() - suffix].isLowSurrogate()) --suffix;
  const qsizetype kept = CharacterCount(QStringView(before).left(prefix)) +
                         CharacterCount(QStringView(before).right(suffix));
  const QStringView inserted = QStringView(after).mid(prefix, after.size() - prefix - suffix);
  const QStringView taken = LeftCharacters(inserted, std::max<qsizetype>(0, limit - kept));
  cursor = static_cast<int>(prefix + taken.size());
  return after.left(prefix) + taken.toString() + after.right(suffix);
}

}  // namespace

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
  // The limit is the edit's own (WithinLimit), in characters: QLineEdit's
  // counts UTF-16 units and would also cut the stored texts the edit shows,
  // so it is set beyond any text's length (its default is 32,767).
  QLineEdit::setMaxLength(std::numeric_limits<int>::max());
  connect(this, &QLineEdit::textEdited, this, [this] { UserChanged(); });
  // Emitted after textEdited, so UserChanged still finds the text before the
  // change in lastText_.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (text() == lastText_) return;  // a change already undone
    lastText_ = text();
    if (!showing_) modified_ = true;
  });
}

void TDBEdit::SetReadOnly(bool readOnly) {
  setReadOnly(readOnly);
  link_.ReadOnly = readOnly;
}

void TDBEdit::SetText(const QString& text) {
  setText(maxLength_ > 0 ? LeftCharacters(text, maxLength_).toString() : text);
}

void TDBEdit::SelectAllFromStart() {
  setSelection(static_cast<int>(text().size()), -static_cast<int>(text().size()));
}

void TDBEdit::Show(const QString& text) {
  showing_ = true;
  setText(text);
  showing_ = false;
  modified_ = false;
}

void TDBEdit::ShowWritten(const QString& text) {
  const TField* field = link_.Active() ? link_.Field() : nullptr;
  if (field == nullptr) return;
  std::erase_if(written_, [&](const auto& entry) { return entry.first == field->Value(); });
  written_.emplace_back(field->Value(), text);
  DataChange();
}

std::optional<TValue> TDBEdit::ShownFieldValue() const {
  if (!shown_ || modified_ || text() != shown_->second) return std::nullopt;
  return shown_->first;
}

void TDBEdit::ActiveChange() {
  if (!link_.Active()) {
    maxLength_ = 0;
    written_.clear();
  }
}

void TDBEdit::DataChange() {
  const TField* field = link_.Active() ? link_.Field() : nullptr;
  if (field != nullptr && maxLength_ == 0 && field->DataType() == TFieldType::ftString &&
      field->Size() > 0)
    maxLength_ = field->Size();
  setAlignment(field != nullptr && IsRightAligned(*field) ? Qt::AlignRight | Qt::AlignVCenter
                                                          : Qt::AlignLeft | Qt::AlignVCenter);
  // A record set without rows gives null values: the empty text.
  QString text;
  shown_.reset();
  if (field != nullptr) {
    const auto written = std::find_if(written_.begin(), written_.end(), [&](const auto& entry) {
      return entry.first == field->Value();
    });
    if (written != written_.end()) {
      text = written->second;
    } else {
      text = QString::fromStdString(FieldDisplayText(*field));
      shown_.emplace(field->Value(), text);
    }
  }
  Show(text);
  if (hasFocus() && link_.CanModify()) {
    SelectAllFromStart();
  } else {
    setCursorPosition(0);
  }
}

void TDBEdit::UpdateData() {
  if (!modified_ || link_.Field() == nullptr) return;
  SetFieldText(*link_.Field(), text().toStdString());
  modified_ = false;
}

bool TDBEdit::RequestEdit() {
  bool editing = false;
  RunGuarded([&] { editing = link_.Edit(); });
  return editing;
}

void TDBEdit::UserChanged() {
  const QString before = lastText_;
  int cursor = cursorPosition();
  const QString changed = WithinLimit(before, text(), maxLength_, cursor);
  if (changed == before) return Restore(before, cursor);
  if (!link_.Active()) return Restore(changed, cursor);  // free text, written nowhere
  const bool modified = modified_;
  if (!link_.CanModify() || !RequestEdit()) {
    Restore(before, cursor);
    modified_ = modified;
    return;
  }
  // Entering edit state on a record set without rows appends one, which the
  // edit then shows: the user's text stays all the same.
  Restore(changed, cursor);
  modified_ = true;
}

void TDBEdit::Restore(const QString& text, int cursor) {
  if (this->text() == text) return;
  setText(text);
  setCursorPosition(cursor);
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      DataChange();
      SelectAllFromStart();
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
  if (!link_.CanModify()) return event->accept();
  const TField& field = *link_.Field();
  QString typed = event->text();
  if (charCase_ == TEditCharCase::ecUpperCase) typed = typed.toUpper();
  if (charCase_ == TEditCharCase::ecLowerCase) typed = typed.toLower();
  typed = QString::fromStdString(FieldTypedCharacter(field, typed.toStdString()));
  if (!FieldAcceptsCharacter(field, typed.toStdString()) || !RequestEdit()) return event->accept();
  if (typed == event->text()) {
    QLineEdit::keyPressEvent(event);
  } else {
    QKeyEvent converted(event->type(), event->key(), event->modifiers(), typed);
    QLineEdit::keyPressEvent(&converted);
  }
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (!IsWindowActivation(event)) {
    DataChange();
    SelectAllFromStart();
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
