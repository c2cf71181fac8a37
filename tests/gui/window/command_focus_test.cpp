// Where the keyboard focus is after New and Apply, pressed with the keyboard
// and clicked: the next key press never runs another command nor replaces a
// selected text. Checked in the file through a connection of the test's own.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>

#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/qstring_printer.h"

namespace {

// How the command's button is pressed.
enum class Press { Space, Click };

class CommandFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.CreateSampleDatabase();
    form = session.Start();
  }
  static void PressButton(QWidget* button, Press press) {
    if (press == Press::Space) {
      FocusByTab(button);
      QTest::keyClick(button, Qt::Key_Space);
    } else {
      QTest::mouseClick(button, Qt::LeftButton);
    }
  }
  // A key press where the focus is, as the person's next key lands.
  static void NextKey(Qt::Key key, const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::sendKeyEvent(QTest::Click, focus, key, text, Qt::NoModifier);
  }
  // The texts of the four boxes.
  std::vector<QString> Texts() const {
    return {form->dbcboEllipsoidName->Text(), form->dbtxtEllipsoidCode->Text(),
            form->dbtxtSemiMajorAxis->Text(), form->dbtxtFlattening->Text()};
  }
  std::string Rows() {
    return QueryValue(session.DatabasePath(), "SELECT COUNT(*) || ' ' || TOTAL(A) FROM ELLIPSOIDS")
        .value();
  }
  // No box holds a selection that a key would replace.
  bool NothingSelected() const {
    for (const QLineEdit* box :
         {form->dbcboEllipsoidName->lineEdit(), static_cast<QLineEdit*>(form->dbtxtEllipsoidCode),
          static_cast<QLineEdit*>(form->dbtxtSemiMajorAxis),
          static_cast<QLineEdit*>(form->dbtxtFlattening)}) {
      if (box->hasFocus() && box->hasSelectedText()) return false;
    }
    return true;
  }

  EditorSession session;
  DialogAnswers answers;  // a dialog that opens unexpectedly fails the test
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

TEST_F(CommandFocusTest, AfterNewTheFocusIsInTheNameBoxAndASecondSpaceTypesThere) {
  for (const Press press : {Press::Space, Press::Click}) {
    SCOPED_TRACE(press == Press::Space ? "Space" : "click");
    const std::string rows = Rows();
    PressButton(form->cmdNew, press);
    EXPECT_FALSE(form->cmdNew->isEnabled());
    EXPECT_TRUE(form->dbcboEllipsoidName->hasFocus());
    NextKey(Qt::Key_Space, " ");
    QApplication::processEvents();
    EXPECT_TRUE(answers.Seen().empty()) << "a dialog opened";
    EXPECT_EQ(Rows(), rows);
    // Back to a state where New is enabled: a new entry applied.
    TypeInto(form->dbcboEllipsoidName, "Focus");
    TypeInto(form->dbtxtEllipsoidCode, press == Press::Space ? "F1" : "F2");
    TypeInto(form->dbtxtSemiMajorAxis, "6378137");
    TypeInto(form->dbtxtFlattening, "298.257223563");
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  }
}

TEST_F(CommandFocusTest, AfterApplyTheFocusIsOnNewAndALetterChangesNothing) {
  const struct {
    const char* name;
    bool newEntry;  // an insert after New; otherwise the update of the shown row
    Press press;
  } cases[] = {
      {"update, Space", false, Press::Space},
      {"update, click", false, Press::Click},
      {"insert, Space", true, Press::Space},
      {"insert, click", true, Press::Click},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.newEntry) {
      QTest::mouseClick(form->cmdNew, Qt::LeftButton);
      TypeInto(form->dbcboEllipsoidName, "Focus");
      TypeInto(form->dbtxtEllipsoidCode, c.press == Press::Space ? "F1" : "F2");
      TypeInto(form->dbtxtSemiMajorAxis, "6378137");
      TypeInto(form->dbtxtFlattening, "298.257223563");
    }
    PressButton(form->cmdApply, c.press);
    EXPECT_FALSE(form->cmdApply->isEnabled()) << "applied";
    const std::string rows = Rows();
    const std::vector<QString> texts = Texts();
    EXPECT_TRUE(form->cmdNew->hasFocus());
    EXPECT_TRUE(NothingSelected());
    NextKey(Qt::Key_X, "x");
    QApplication::processEvents();
    EXPECT_EQ(Texts(), texts);
    EXPECT_EQ(Rows(), rows);
    EXPECT_TRUE(answers.Seen().empty()) << "a dialog opened";
  }
}
