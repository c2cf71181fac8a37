#include "gui/window/lookup_keys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QShortcut>

#include "gui/controls/application_link.h"
#include "gui/controls/message_dlg.h"
#include "gui/window/details_dialog.h"
#include "gui/window/ellipsoid_search.h"
#include "gui/window/frm_set_ellipsoid.h"
#include "gui/window/go_to_dialog.h"
#include "gui/window/help_dialog.h"
#include "gui/window/lookup_texts.h"
#include "gui/window/new_from_epsg.h"
#include "gui/window/rows_with_code.h"
#include "gui/window/shown_ellipsoid.h"
#include "gui/window/typed_entry.h"
#include "gui/window/window_texts.h"
#include "lib/data/ascii_case.h"
#include "lib/data/database_error.h"
#include "lib/data/sql_query.h"
#include "lib/figures/ellipsoid_formats.h"
#include "lib/proj/ellipsoid_definition.h"
#include "lib/rules/str_to_float.h"

namespace {

void Tell(const QString& caption, const QString& text) {
  MessageDlg(caption, text, mtInformation, MsgDlgSet({mbOK}), 0);
}

// The stored B of the current row; empty for null, no row or no B column.
std::optional<double> StoredSemiMinorAxis(TSQLQuery* records) {
  if (records == nullptr || !records->Active() || records->IsEmpty()) return std::nullopt;
  for (size_t i = 0; i < records->FieldCount(); ++i) {
    const TField& field = records->Field(i);
    if (!SameNameIgnoringAsciiCase(field.FieldName(), "B")) continue;
    if (const auto* value = std::get_if<double>(&field.Value())) return *value;
    if (const auto* value = std::get_if<std::int64_t>(&field.Value()))
      return static_cast<double>(*value);
  }
  return std::nullopt;
}

// Replaces the box's text as a person pasting over all of it would: the box
// asks for edit state and flags the text as unsaved.
// 1/f of a definition; empty for a sphere. Given b, 1/f is derived in
// extended precision like B, not taken from PROJ's double arithmetic.
std::optional<double> InverseFlatteningOf(const TEllipsoidDefinition& definition) {
  if (definition.semiMinorAxisGiven)
    return InverseFlatteningFromAxes(definition.semiMajorAxis, definition.semiMinorAxis);
  if (definition.inverseFlattening == 0) return std::nullopt;
  return definition.inverseFlattening;
}

// The rows with the shown code in the file; empty without an open table or a
// code, or when the file cannot be read now (the details still open).
std::optional<int> RowsWithShownCode(const TfrmSetEllipsoid& form, const std::string& code) {
  TSQLQuery* records = form.BrowseRecordSet();
  if (records == nullptr || !records->Active() || code.empty()) return std::nullopt;
  TSQLQuery count;
  count.SetDatabase(form.Connection());
  count.SetTransaction(form.Transaction());
  try {
    return CountRowsWithCode(count, code);
  } catch (const EDatabaseError&) {
    return std::nullopt;
  }
}

}  // namespace

TLookupKeys::TLookupKeys(TfrmSetEllipsoid& form) : QObject(&form), form_(form) {
  const auto bind = [this](const QKeySequence& keys, void (TLookupKeys::*command)()) {
    auto* shortcut = new QShortcut(keys, &form_);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this,
            [this, command] { RunGuarded([this, command] { (this->*command)(); }); });
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_F), &TLookupKeys::GoTo);
  bind(QKeySequence(Qt::Key_F2), &TLookupKeys::ShowDetails);
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &TLookupKeys::CopyAsWkt);
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), &TLookupKeys::PasteDefinition);
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), &TLookupKeys::NewFromEpsg);
  bind(QKeySequence(Qt::Key_F1), &TLookupKeys::ShowHelp);
  // A box the user edits holds their text, which no later paste takes away.
  connect(form_.dbcboEllipsoidName->lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (!pasting_) pastedName_.clear();
  });
  connect(form_.dbtxtEllipsoidCode, &QLineEdit::textEdited, this, [this] {
    if (!pasting_) pastedCode_.clear();
  });
}

void TLookupKeys::NewFromEpsg() {
  ::NewFromEpsg(form_);
}

void TLookupKeys::ShowHelp() {
  ::ShowHelp(form_);
}

void TLookupKeys::GoTo() {
  TSQLQuery* records = form_.BrowseRecordSet();
  if (records == nullptr || !records->Active()) return;
  TGoToDialog dialog(&form_, CodesAndNamesRead(*records),
                     [records](const QString& text) { return FindEllipsoid(*records, text); });
  if (dialog.exec() != QDialog::Accepted) return;
  records->MoveToRow(dialog.FoundRow());
}

void TLookupKeys::ShowDetails() {
  const TShownEllipsoid shown = ReadShownEllipsoid(form_);
  TSQLQuery* records = form_.BrowseRecordSet();
  const bool open = records != nullptr && records->Active();
  TEllipsoidDetails details{
      .name = shown.name,
      .code = shown.code,
      .figures = FiguresOf(shown.semiMajorAxis, shown.inverseFlattening),
      .storedSemiMinorAxis = StoredSemiMinorAxis(records),
      .rowsWithCode = RowsWithShownCode(form_, shown.code),
      .databaseFile = DatabaseFileShown(form_.DatabaseFile()),
      .position = open ? records->RecNo() : 0,
      .rowsRead = open ? records->RecordCount() : 0,
      .allRowsRead = open && records->AllRowsRead(),
  };
  TDetailsDialog(&form_, details).exec();
}

void TLookupKeys::CopyAsWkt() {
  const TShownEllipsoid shown = ReadShownEllipsoid(form_);
  if (!shown.semiMajorAxis.isNumber) return Tell(kCopyCaption, kCopySemiMajorNotNumber);
  if (!shown.inverseFlattening.isNumber) return Tell(kCopyCaption, kCopyFlatteningNotNumber);
  const double a = ToStatementDouble(shown.semiMajorAxis.value);
  const double invF = ToStatementDouble(shown.inverseFlattening.value);
  QGuiApplication::clipboard()->setText(QString::fromStdString(EllipsoidWkt2(shown.name, a, invF)));
}

void TLookupKeys::PasteDefinition() {
  if (!form_.NewRecordState()) return;
  const TDefinitionReading reading =
      ReadEllipsoidDefinition(QGuiApplication::clipboard()->text().toStdString());
  if (reading.status == TDefinitionStatus::ProjMissing)
    return Tell(kPasteCaption, kPasteProjMissing);
  if (reading.status == TDefinitionStatus::NotADefinition)
    return Tell(kPasteCaption, kPasteNoDefinition);
  if (reading.status == TDefinitionStatus::TooLarge) return Tell(kPasteCaption, kPasteTooLarge);
  const TEllipsoidDefinition& definition = reading.definition;
  const std::optional<double> inverseFlattening = InverseFlatteningOf(definition);
  if (!inverseFlattening) return Tell(kPasteCaption, kPasteSphere);

  pasting_ = true;
  // What the definition does not give (a name, an EPSG code) stays as the
  // user typed it; what an earlier paste put there goes with that paste.
  const auto fill = [](QLineEdit* box, const std::string& given, QString& pasted) {
    if (!given.empty()) {
      TypeOver(box, given);
      pasted = QString::fromStdString(given);
    } else if (!pasted.isEmpty() && box->text() == pasted) {
      TypeOver(box, "");
      pasted.clear();
    } else {
      pasted.clear();
    }
  };
  fill(form_.dbcboEllipsoidName->lineEdit(), definition.name, pastedName_);
  fill(form_.dbtxtEllipsoidCode, definition.code, pastedCode_);
  pasting_ = false;
  TypeExactNumbers(form_, definition.semiMajorAxis, *inverseFlattening);
}
