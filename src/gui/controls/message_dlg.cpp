/*
 * Shows an application-modal message box for a bit set of buttons and returns the modal result of
 * the one clicked. Both MessageDlg overloads lead to ShowMessageDlg and differ only in whether the
 * caller names a default button.
 */
#include "gui/controls/message_dlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <optional>

namespace {

struct ButtonInfo {
  const char* caption;
  TModalResult result;
};

// Indexed by TMsgDlgBtn, whose values are also the bit numbers in TMsgDlgButtons, so the entries
// must keep that enum's order.
constexpr ButtonInfo kButtons[] = {
    {"&Yes", mrYes},
    {"&No", mrNo},
    {"&OK", mrOK},
    {"Cancel", mrCancel},
    {"&Abort", mrAbort},
    {"&Retry", mrRetry},
    {"&Ignore", mrIgnore},
    {"&All", mrAll},
    {"N&o to all", mrNoToAll},
    {"Yes to &All", mrYesToAll},
    {"&Help", mrNone},
    {"&Close", mrClose},
};

// mtCustom leaves the switch and takes the application's name as its title.
QString KindName(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirmation";
    case mtCustom:
      break;
  }
  return QApplication::applicationName();
}

QMessageBox::Icon KindIcon(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QMessageBox::Warning;
    case mtError:
      return QMessageBox::Critical;
    case mtInformation:
      return QMessageBox::Information;
    case mtConfirmation:
      return QMessageBox::Question;
    case mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

// OK is the default unless `defaultButton` names another.
int ShowMessageDlg(const QString& caption, const QString& text, TMsgDlgType type,
                   TMsgDlgButtons buttons, std::optional<TMsgDlgBtn> defaultButton) {
  // At least one button is needed, because shown.front() below is undefined on an empty vector.
  if (buttons == 0) buttons = MsgDlgSet({mbOK});
  QMessageBox box(QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(caption.isEmpty() ? KindName(type) : caption);
  box.setIcon(KindIcon(type));
  box.setTextFormat(Qt::PlainText);  // the text may carry user data such as a code
  box.setText(text);
  std::vector<std::pair<QPushButton*, TModalResult>> shown;
  for (int kind = mbYes; kind <= mbClose; ++kind) {
    if ((buttons & (1u << kind)) == 0) continue;
    // One role for all keeps the buttons in number order on every desktop.
    QPushButton* button = box.addButton(kButtons[kind].caption, QMessageBox::ActionRole);
    shown.emplace_back(button, kButtons[kind].result);
    // With no default named and no OK in the set, no default is chosen here.
    if (kind == defaultButton.value_or(mbOK)) box.setDefaultButton(button);
    if (kind == mbCancel) box.setEscapeButton(button);
  }
  // With only action-role buttons, Qt may find no escape button itself and then ignores Escape.
  // Without Cancel, the named default takes that part, or else the first button shown: Yes and No
  // with No as default make Escape return mrNo.
  if (box.escapeButton() == nullptr)
    box.setEscapeButton(defaultButton ? box.defaultButton() : shown.front().first);
  box.exec();
  for (const auto& [button, result] : shown) {
    if (box.clickedButton() == button) return result;
  }
  // Reached when the box ends without any of the shown buttons recorded as clicked.
  return mrCancel;
}

}  // namespace

int MessageDlg(const QString& caption, const QString& text, TMsgDlgType type,
               TMsgDlgButtons buttons, int /*helpContext: no help system*/) {
  return ShowMessageDlg(caption, text, type, buttons, std::nullopt);
}

int MessageDlg(const QString& caption, const QString& text, TMsgDlgType type,
               TMsgDlgButtons buttons, int /*helpContext*/, TMsgDlgBtn defaultButton) {
  return ShowMessageDlg(caption, text, type, buttons, defaultButton);
}
