// The message dialog answered with keys, clicks and the close box.
#include "gui/controls/message_dlg.h"

#include <gtest/gtest.h>
#include <QApplication>

#include "support/dialogs.h"

namespace {

// QApplication takes argc by reference and keeps using argv, so both must outlive it; hence
// globals and not locals of the fixture.
int g_argc = 1;
char g_name[] = "ellipsoid-editor";
char* g_argv[] = {g_name, nullptr};

class MessageDlgTest : public ::testing::Test {
 protected:
  // Declared before answers, so it is built first and destroyed last.
  QApplication application{g_argc, g_argv};
  DialogAnswers answers;
};

const TMsgDlgButtons kOkCancel = MsgDlgSet({mbOK, mbCancel});
const TMsgDlgButtons kOk = MsgDlgSet({mbOK});

}  // namespace

// The values follow from the bits: mbOK contributes 4 and mbCancel 8, which makes 12 for the pair.
TEST_F(MessageDlgTest, SetsAreBitMasks) {
  EXPECT_EQ(kOk, 4u);
  EXPECT_EQ(kOkCancel, 12u);
}

TEST_F(MessageDlgTest, AnswersToTheDeleteConfirmation) {
  const struct {
    DialogAnswers::Answer answer;
    int result;
  } cases[] = {
      {PressEnter(), mrOK},       {PressEscape(), mrCancel},         {CloseBox(), mrCancel},
      {ClickButton("&OK"), mrOK}, {ClickButton("Cancel"), mrCancel},
  };
  // The answer is queued before the call, because MessageDlg returns only once the dialog has been
  // answered.
  for (const auto& c : cases) {
    answers.Expect(c.answer);
    EXPECT_EQ(MessageDlg("caption", "text", mtConfirmation, kOkCancel, 0), c.result);
  }
  // The five dialogs are opened with the same arguments, so the first one stands for the rest.
  const SeenDialog& seen = answers.Seen().front();
  EXPECT_EQ(seen.title, "caption");
  EXPECT_EQ(seen.text, "text");
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons, (QStringList{"&OK", "Cancel"}));
  EXPECT_EQ(seen.defaultButton, "&OK");
}

TEST_F(MessageDlgTest, AWarningWithOkAlonceReturnsOkHoweverItCloses) {
  for (auto answer : {PressEnter(), PressEscape(), CloseBox(), ClickButton("&OK")}) {
    answers.Expect(answer);
    EXPECT_EQ(MessageDlg("Warning", "text", mtConfirmation, kOk, 0), mrOK);
  }
  EXPECT_EQ(answers.Seen().back().buttons, QStringList{"&OK"});
}

// With a mask of 0 there is no Cancel for Escape to choose, yet the dialog still needs a way out:
// it shows OK and gives mrOK.
TEST_F(MessageDlgTest, AnEmptySetCountsAsOk) {
  answers.Expect(PressEscape());
  EXPECT_EQ(MessageDlg("c", "t", mtInformation, 0, 0), mrOK);
  EXPECT_EQ(answers.Seen().back().buttons, QStringList{"&OK"});
}

TEST_F(MessageDlgTest, IconsAndCaptionFallbackFollowTheKind) {
  const struct {
    TMsgDlgType type;
    QMessageBox::Icon icon;
    QString fallback;
  } cases[] = {
      {mtWarning, QMessageBox::Warning, "Warning"},
      {mtError, QMessageBox::Critical, "Error"},
      {mtInformation, QMessageBox::Information, "Information"},
      {mtConfirmation, QMessageBox::Question, "Confirmation"},
      {mtCustom, QMessageBox::NoIcon, "ellipsoid-editor"},
  };
  // The empty caption is what brings out the fallback title. For mtCustom, which has no word of
  // its own, the expected title equals g_name.
  for (const auto& c : cases) {
    answers.Expect(PressEnter());
    MessageDlg("", "text", c.type, kOk, 0);
    EXPECT_EQ(answers.Seen().back().icon, c.icon);
    EXPECT_EQ(answers.Seen().back().title, c.fallback);
  }
}
