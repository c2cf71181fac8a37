// The navigator from the keyboard and its hints under the mouse.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <QtTest/QTest>
#include <iostream>
#include <optional>

#include "lib/data/sql_query.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"

namespace {

class NavigatorKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.CreateSampleDatabase();
    form = session.Start();
  }
  std::vector<QWidget*> Boxes() {
    return {form->dbcboEllipsoidName, form->dbtxtEllipsoidCode, form->dbtxtSemiMajorAxis,
            form->dbtxtFlattening};
  }
  // Presses the key where the focus is, as the keyboard does.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::AltModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  TSQLQuery& RecordSet() { return *form->BrowseRecordSet(); }
  QString Code() { return form->dbtxtEllipsoidCode->Text(); }

  EditorSession session;
  DialogAnswers answers;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

TEST_F(NavigatorKeysTest, AltRightAndAltLeftStepFromEveryBox) {
  for (QWidget* box : Boxes()) {
    const std::string name = box->objectName().toStdString();
    FocusByTab(box);
    const int start = RecordSet().RecNo();
    Press(Qt::Key_Right);
    EXPECT_EQ(RecordSet().RecNo(), start + 1) << name;
    Press(Qt::Key_Right);
    Press(Qt::Key_Left);
    EXPECT_EQ(RecordSet().RecNo(), start + 1) << name;
    EXPECT_EQ(QApplication::focusWidget(), box) << name;
    EXPECT_EQ(RecordSet().State(), TDataSetState::dsBrowse) << name;
  }
  EXPECT_EQ(Code(), "7002");  // the fifth sample row
  EXPECT_TRUE(answers.Seen().empty());
}

// A key does what a click on the arrow does: the typed text settles into the
// row before the move.
TEST_F(NavigatorKeysTest, TheRowSettlesBeforeTheMove) {
  TypeInto(form->dbtxtFlattening, "300");
  Press(Qt::Key_Right);
  EXPECT_EQ(RecordSet().RecNo(), 2);
  Press(Qt::Key_Left);
  EXPECT_EQ(form->dbtxtFlattening->Text(), "300");
  EXPECT_EQ(RecordSet().FieldByName("INV_F").AsFloat(), 300);
}

TEST_F(NavigatorKeysTest, ATextThatIsNoNumberReachesTheErrorDialogAndNothingMoves) {
  TypeInto(form->dbtxtFlattening, "1e");
  answers.Expect(PressEnter());
  Press(Qt::Key_Right);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith("\"1e\" is not a valid float."))
      << answers.Seen()[0].text.toStdString();
  EXPECT_EQ(RecordSet().RecNo(), 1);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  EXPECT_EQ(form->dbtxtFlattening->Text(), "1e");
}

// Where the arrow is disabled its key does nothing: the row is not settled.
TEST_F(NavigatorKeysTest, TheKeyOfADisabledArrowIsIgnored) {
  TypeInto(form->dbtxtSemiMajorAxis, "6378100");
  ASSERT_FALSE(form->DBNavigator1->Button(nbPrior)->isEnabled());
  Press(Qt::Key_Left);
  EXPECT_EQ(RecordSet().RecNo(), 1);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6378100");
  EXPECT_TRUE(form->dbtxtSemiMajorAxis->IsModified());
}

TEST_F(NavigatorKeysTest, TheHintsAndDescriptionsNameTheKeys) {
  const struct {
    TDBNavButtonType kind;
    QString hint;
    QString keys;
  } cases[] = {{nbPrior, "Prior (Alt+Left)", "Alt+Left"},
               {nbNext, "Next (Alt+Right)", "Alt+Right"}};
  for (const auto& c : cases) {
    QToolButton* button = form->DBNavigator1->Button(c.kind);
    EXPECT_EQ(button->toolTip(), c.hint);
    // Set apart from the hint, which screen readers would fall back to.
    EXPECT_TRUE(button->accessibleDescription().contains(c.keys))
        << button->accessibleDescription().toStdString();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description), button->accessibleDescription());
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
  }
}

// The hint of an arrow appears 500 ms after the mouse comes to rest on it and
// goes 2500 ms later. Late timers on a busy machine only make both later, so
// the lower bounds hold on every try and the upper bounds, which tell these
// times from Qt's own (700 ms, then about 10 s), on one of five. The clock
// starts before the mouse moves, so it never runs short. The hint's own hiding
// timer is coarse: Qt lets it fire up to 5 % early.
// Timestamps of the hint's own Show and Hide events on one clock: polling
// for QToolTip::isVisible() notices the show late by up to a poll and a busy
// machine's delay, which made the visible time look shorter than it was.
class HintEvents : public QObject {
 public:
  HintEvents() {
    clock_.start();
    qApp->installEventFilter(this);
  }
  ~HintEvents() override { qApp->removeEventFilter(this); }
  std::optional<qint64> shown, hidden;
  void Reset() { shown = hidden = std::nullopt; }
  qint64 Now() const { return clock_.elapsed(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->objectName() == "qtooltip_label") {
      if (event->type() == QEvent::Show && !shown) shown = clock_.elapsed();
      if (event->type() == QEvent::Hide && shown && !hidden) hidden = clock_.elapsed();
    }
    return false;
  }

 private:
  QElapsedTimer clock_;
};

TEST_F(NavigatorKeysTest, TheHintAppearsAfterHalfASecondAndHidesAfterTwoAndAHalf) {
  QToolButton* next = form->DBNavigator1->Button(nbNext);
  QWindow* window = form->windowHandle();
  HintEvents hint;
  bool withinBounds = false;
  for (int attempt = 0; attempt < 5 && !withinBounds; ++attempt) {
    QTest::mouseMove(window, QPoint(10, 270));
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    hint.Reset();
    const qint64 entered = hint.Now();
    QTest::mouseMove(window, next->mapTo(form, next->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint.shown.has_value(); }, 5000));
    EXPECT_EQ(QToolTip::text(), "Next (Alt+Right)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint.hidden.has_value(); }, 20000));
    const qint64 shown = *hint.shown - entered;
    const qint64 visible = *hint.hidden - *hint.shown;
    // Qt's hint timers are coarse: they may fire up to 5 % early. The hide
    // timer starts before the Show event is stamped, and the clock counts
    // whole milliseconds: a few of them fall between the two.
    EXPECT_GE(shown, 495);
    EXPECT_GE(visible, 2375 - 5);
    withinBounds = shown < 680 && visible < 4000;
    if (!withinBounds) std::cerr << "try " << attempt << ": " << shown << " / " << visible << "\n";
  }
  EXPECT_TRUE(withinBounds);
}
