#pragma once

#include <QString>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a message dialog; a set of them is a bit mask over these numbers.
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons MsgDlgSet(std::initializer_list<TMsgDlgBtn> buttons) {
  TMsgDlgButtons set = 0;
  for (TMsgDlgBtn button : buttons) set |= 1u << button;
  return set;
}

enum TModalResult {
  mrNone = 0,
  mrOK = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
  mrClose = 11,
};

// Shows a modal message dialog over the active window and returns the modal
// result of the button that ends it.
//
// The title is `caption`, or the kind's name ("Warning", "Error",
// "Information", "Confirmation"; the application name for mtCustom) when it
// is empty. The icon follows the kind (none for mtCustom). There is one button
// per member of `buttons`, in number order; an empty set counts as [mbOK].
// OK is the default button when present. Escape and the close box answer
// Cancel when it is in the set, otherwise the only or the first button.
// `helpContext` 0 means no help.
int MessageDlg(const QString& caption, const QString& text, TMsgDlgType type,
               TMsgDlgButtons buttons, int helpContext);
// As above with `defaultButton` (a member of `buttons`) as the default button,
// which Escape and the close box also answer when Cancel is not in the set:
// a question whose safe answer is No asks with No here.
int MessageDlg(const QString& caption, const QString& text, TMsgDlgType type,
               TMsgDlgButtons buttons, int helpContext, TMsgDlgBtn defaultButton);
