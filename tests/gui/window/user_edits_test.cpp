// Changes a person makes to the boxes without typing, and codes longer than
// the code box's limit: every change either reaches the file through Apply or
// Delete, or does not happen. The file is read back through a connection of
// the test's own.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest/QTest>

#include "lib/data/sql_query.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/person_input.h"
#include "support/qstring_printer.h"

namespace {

enum class Box { Name, SemiMajorAxis, Flattening };

enum class Way { MenuPaste, MenuCut, MenuDelete, MiddleClickPaste, Drop };

struct Change {
  const char* label;
  Box box;
  Way way;
  // Marks this many characters at the end of the box's text first; 0 marks
  // it all, -1 nothing (the cursor at the end).
  int selectFromEnd;
  QString text;  // pasted or dropped
  QString shown;
  // What the file holds for the first sample row (CODE 1024) after Apply.
  const char* column;
  const char* stored;
};

class UserEditsTest : public ::testing::Test {
 protected:
  void StartWith(const std::vector<std::string>& rows) {
    session.CreateTableWithRows(rows);
    form = session.Start();
  }
  void StartWithSample() {
    session.CreateSampleDatabase();
    form = session.Start();
  }
  QWidget* Widget(Box box) {
    switch (box) {
      case Box::Name:
        return form->dbcboEllipsoidName;
      case Box::SemiMajorAxis:
        return form->dbtxtSemiMajorAxis;
      case Box::Flattening:
        return form->dbtxtFlattening;
    }
    return nullptr;
  }
  // The line edit that takes the text: the name box's is its editor.
  QLineEdit* Editor(Box box) {
    if (box == Box::Name) return form->dbcboEllipsoidName->lineEdit();
    return static_cast<QLineEdit*>(Widget(box));
  }
  QString Shown(Box box) { return Editor(box)->text(); }
  void Perform(const Change& change) {
    QWidget* widget = Widget(change.box);
    QLineEdit* editor = Editor(change.box);
    FocusByTab(widget);
    QWidget* keys = QApplication::focusWidget();
    QTest::keyClick(keys, Qt::Key_End);
    for (int i = 0; i < change.selectFromEnd; ++i)
      QTest::keyClick(keys, Qt::Key_Left, Qt::ShiftModifier);
    if (change.selectFromEnd == 0) QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    switch (change.way) {
      case Way::MenuPaste:
        QGuiApplication::clipboard()->setText(change.text);
        return ChooseFromContextMenu(widget, "Paste");
      case Way::MenuCut:
        return ChooseFromContextMenu(widget, "Cut");
      case Way::MenuDelete:
        return ChooseFromContextMenu(widget, "Delete");
      case Way::MiddleClickPaste:
        QGuiApplication::clipboard()->setText(change.text, QClipboard::Selection);
        return MiddleClick(editor, RightEnd(editor));
      case Way::Drop:
        return DropText(editor, change.text, RightEnd(editor));
    }
  }
  std::string Path() { return session.DatabasePath(); }
  TSQLQuery& RecordSet() { return *form->BrowseRecordSet(); }
  void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

  EditorSession session;
  DialogAnswers answers;
  TfrmSetEllipsoid* form = nullptr;
};

void PrintTo(const Change& change, std::ostream* out) {
  *out << change.label;
}

void PrintTo(Box box, std::ostream* out) {
  *out << (box == Box::Name ? "the name box" : "a number box");
}

class ChangeWaysTest : public UserEditsTest, public ::testing::WithParamInterface<Change> {};

const Change kChanges[] = {
    {"PasteFromTheMenuIntoTheSemiMajorAxis", Box::SemiMajorAxis, Way::MenuPaste, 0, "6378100.5",
     "6378100.5", "A", "6378100.5"},
    {"CutFromTheMenuInTheSemiMajorAxis", Box::SemiMajorAxis, Way::MenuCut, 3, "", "6378", "A",
     "6378.0"},
    {"DeleteFromTheMenuInTheFlattening", Box::Flattening, Way::MenuDelete, 1, "", "298.25722210",
     "INV_F", "298.2572221"},
    {"MiddleClickPasteIntoTheSemiMajorAxis", Box::SemiMajorAxis, Way::MiddleClickPaste, -1, ".5",
     "6378137.5", "A", "6378137.5"},
    {"DropIntoTheSemiMajorAxis", Box::SemiMajorAxis, Way::Drop, -1, ".25", "6378137.25", "A",
     "6378137.25"},
    {"PasteFromTheMenuIntoTheName", Box::Name, Way::MenuPaste, 0, "China 2000", "China 2000",
     "NAME", "China 2000"},
    {"MiddleClickPasteIntoTheName", Box::Name, Way::MiddleClickPaste, -1, " (rev)",
     "CGCS2000 (rev)", "NAME", "CGCS2000 (rev)"},
    {"DropIntoTheName", Box::Name, Way::Drop, -1, " (rev)", "CGCS2000 (rev)", "NAME",
     "CGCS2000 (rev)"},
};

}  // namespace

// The change asks for edit state as typing does, so leaving the box for
// Apply writes it into the row instead of putting the old value back, and
// Apply writes it to the file.
TEST_P(ChangeWaysTest, EntersEditStateAndApplyWritesIt) {
  const Change& change = GetParam();
  if (change.way == Way::MiddleClickPaste && !QGuiApplication::clipboard()->supportsSelection())
    GTEST_SKIP() << "no primary selection on this platform; the X11 run covers it";
  StartWithSample();
  const auto rows = QueryValue(Path(), "SELECT COUNT(*) FROM ELLIPSOIDS");
  Perform(change);
  EXPECT_EQ(Shown(change.box), change.shown);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  Click(form->cmdApply);
  EXPECT_FALSE(form->cmdApply->isEnabled());
  EXPECT_EQ(QueryValue(Path(), std::string("SELECT ") + change.column +
                                   " FROM ELLIPSOIDS WHERE CODE = '1024'"),
            change.stored);
  EXPECT_EQ(QueryValue(Path(), "SELECT COUNT(*) FROM ELLIPSOIDS"), rows);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, ChangeWaysTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.label); });

class EmptyTableChangeTest : public UserEditsTest, public ::testing::WithParamInterface<Box> {};

// On a table without rows, asking for edit state appends a row; the pasted
// text stays in the box and is the new row's value.
TEST_P(EmptyTableChangeTest, APasteFromTheMenuAppendsARowKeepingTheText) {
  StartWith({});
  const Change paste{"", GetParam(), Way::MenuPaste, 0, "6378100.5", "6378100.5", "", ""};
  Perform(paste);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsInsert);
  EXPECT_EQ(RecordSet().RecordCount(), 1);
  EXPECT_EQ(Shown(paste.box), "6378100.5");
  FocusByTab(form->dbtxtEllipsoidCode);  // leaving the box writes the text into the row
  if (paste.box == Box::Name) {
    EXPECT_EQ(RecordSet().FieldByName("NAME").AsString(), "6378100.5");
  } else {
    EXPECT_EQ(RecordSet().FieldByName("A").AsFloat(), 6378100.5);
  }
}

INSTANTIATE_TEST_SUITE_P(NameAndNumber, EmptyTableChangeTest,
                         ::testing::Values(Box::Name, Box::SemiMajorAxis), [](const auto& info) {
                           return std::string(info.param == Box::Name ? "Name" : "SemiMajorAxis");
                         });

TEST_F(UserEditsTest, BoxesThatCannotModifyTakeNoPastedOrDroppedText) {
  StartWithSample();
  form->dbcboEllipsoidName->SetReadOnly(true);
  form->dbtxtSemiMajorAxis->SetReadOnly(true);
  QGuiApplication::clipboard()->setText("Changed");
  Perform({"", Box::Name, Way::MenuPaste, 0, "Changed", "", "", ""});
  Perform({"", Box::Name, Way::Drop, -1, "Changed", "", "", ""});
  DropText(form->dbtxtSemiMajorAxis, "1", RightEnd(form->dbtxtSemiMajorAxis));
  EXPECT_EQ(form->dbcboEllipsoidName->Text(), "CGCS2000");
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6378137");
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(form->dbcboEllipsoidName->IsModified());
}

// A code longer than the box's limit of 8 is shown whole, so Apply and
// Delete act on its own row and not on the row whose code is its first 8
// characters.
TEST_F(UserEditsTest, ApplyUpdatesTheRowOfACodeLongerThanTheLimit) {
  StartWith({"'long', '123456789', 6378000, 6356000, 297", "'short', '12345678', 1, 1, 1"});
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "123456789");
  TypeInto(form->dbtxtSemiMajorAxis, "6378100");
  Click(form->cmdApply);
  EXPECT_EQ(
      QuerySql(Path(), "SELECT NAME, CODE, A FROM ELLIPSOIDS ORDER BY CODE"),
      (std::vector<SqlRow>{{"short", "12345678", "1.0"}, {"long", "123456789", "6378100.0"}}));
}

TEST_F(UserEditsTest, DeleteRemovesTheRowOfACodeLongerThanTheLimit) {
  StartWith({"'long', '123456789', 1, 1, 1", "'short', '12345678', 1, 1, 1"});
  answers.Expect(PressEnter());
  Click(form->cmdDelete);
  EXPECT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(QuerySql(Path(), "SELECT CODE FROM ELLIPSOIDS"), (std::vector<SqlRow>{{"12345678"}}));
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "12345678");
}

// The limit holds for what the user types or pastes, the long code included.
TEST_F(UserEditsTest, TheCodeLimitStopsTypingAndPastingOnly) {
  StartWith({"'long', '123456789', 1, 1, 1"});
  FocusByTab(form->dbtxtEllipsoidCode);
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_End);
  QTest::keyClicks(form->dbtxtEllipsoidCode, "0");
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "123456789");
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_Backspace);
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_Backspace);
  QTest::keyClicks(form->dbtxtEllipsoidCode, "ab");
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1234567a");
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_Home);
  QGuiApplication::clipboard()->setText("XYZ");
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1234567a");
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_Delete);
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_Delete);
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "XY34567a");
  EXPECT_EQ(form->dbtxtEllipsoidCode->cursorPosition(), 2);
}
