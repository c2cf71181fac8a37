// The bound controls and the navigator, driven with keys and the mouse.
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QToolButton>
#include <QtTest/QTest>

#include "lib/data/sql_query.h"
#include "lib/rules/format_settings.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/qstring_printer.h"

namespace {

// Runs the real window on a database made for the test. A test calls StartWith or StartWithSample
// first: until then form is null, and the helpers below go through it.
class BoundControlsTest : public ::testing::Test {
 protected:
  // Starts the window on a table holding `rows` (SQL value lists).
  void StartWith(const std::vector<std::string>& rows) {
    // The rows are written before the start, so the window opens on them. A list gives NAME, CODE,
    // A, B and INV_F in that order; B has no box among the four in Shown.
    session.CreateTableWithRows(rows);
    form = session.Start();
  }
  void StartWithSample() {
    session.CreateSampleDatabase();
    form = session.Start();
  }
  // The window's own record set, not a copy, so a test sees its state and pending changes as the
  // controls left them.
  TSQLQuery& RecordSet() { return *form->BrowseRecordSet(); }
  QToolButton* Prior() { return form->DBNavigator1->Button(nbPrior); }
  QToolButton* Next() { return form->DBNavigator1->Button(nbNext); }
  void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // The order is name, code, semi-major axis, flattening; the expected lists in the tests depend
  // on it.
  std::vector<QString> Shown() {
    return {form->dbcboEllipsoidName->Text(), form->dbtxtEllipsoidCode->Text(),
            form->dbtxtSemiMajorAxis->Text(), form->dbtxtFlattening->Text()};
  }

  EditorSession session;
  DialogAnswers answers;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

TEST_F(BoundControlsTest, StartShowsTheFirstRowWithPriorDisabled) {
  StartWithSample();
  EXPECT_EQ(Shown(), (std::vector<QString>{"CGCS2000", "1024", "6378137", "298.257222101"}));
  EXPECT_FALSE(Prior()->isEnabled());
  EXPECT_TRUE(Next()->isEnabled());
  EXPECT_EQ(form->dbtxtSemiMajorAxis->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(form->dbtxtEllipsoidCode->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

// The buttons follow attempts to pass an end, not the row's position. With one row, Next is
// enabled at the start although there is nowhere to go; clicking it stays on 7030, finds the end
// and disables Next, and Prior does the reverse.
TEST_F(BoundControlsTest, NextAndPriorAtBothEndsOfASingleRow) {
  StartWith({"'WGS 84', '7030', 6378137, NULL, 298.257223563"});
  EXPECT_FALSE(Prior()->isEnabled());
  EXPECT_TRUE(Next()->isEnabled());
  Click(Next());
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "7030");
  EXPECT_TRUE(Prior()->isEnabled());
  EXPECT_FALSE(Next()->isEnabled());
  Click(Prior());
  EXPECT_TRUE(Next()->isEnabled());
  EXPECT_FALSE(Prior()->isEnabled());
}

// Two clicks on Next reach row 3, and the third finds the end and disables the button. Going back
// works alike: two clicks on Prior reach row 1 with Prior still enabled, and only the third, which
// cannot move, disables it.
TEST_F(BoundControlsTest, PriorBackToTheFirstRowStaysEnabledUntilOneMorePrior) {
  StartWith({"'a', '1', 1, 1, 1", "'b', '2', 2, 2, 2", "'c', '3', 3, 3, 3"});
  Click(Next());
  Click(Next());
  Click(Next());
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "3");
  EXPECT_FALSE(Next()->isEnabled());
  Click(Prior());
  Click(Prior());
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1");
  EXPECT_TRUE(Prior()->isEnabled());
  Click(Prior());
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1");
  EXPECT_FALSE(Prior()->isEnabled());
}

// Prior and Next are both disabled, since an empty table is at its beginning and its end at once.
// The first key typed starts an insert, and the new row already counts in RecordCount while it is
// still unposted.
TEST_F(BoundControlsTest, AnEmptyTableShowsNothingAndATypedDigitAppendsARow) {
  StartWith({});
  EXPECT_EQ(Shown(), (std::vector<QString>{"", "", "", ""}));
  EXPECT_FALSE(Prior()->isEnabled());
  EXPECT_FALSE(Next()->isEnabled());
  FocusByTab(form->dbtxtSemiMajorAxis);
  QTest::keyClick(form->dbtxtSemiMajorAxis, Qt::Key_6);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsInsert);
  EXPECT_EQ(RecordSet().RecordCount(), 1);
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6");
}

TEST_F(BoundControlsTest, FloatsShowInTheGeneralFifteenDigitForm) {
  StartWith({"'a', '1', 298.257223563, NULL, 300", "'b', '2', 0.000001, NULL, 1e20",
             "'c', '3', NULL, NULL, 6.50"});
  // Trailing zeros go, so 6.50 shows as 6.5, and very small or large values take an exponent
  // without padding or plus sign: 0.000001 shows as 1E-6 and 1e20 as 1E20. NULL shows as an empty
  // box, not as 0.
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "298.257223563");
  EXPECT_EQ(form->dbtxtFlattening->Text(), "300");
  Click(Next());
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "1E-6");
  EXPECT_EQ(form->dbtxtFlattening->Text(), "1E20");
  Click(Next());
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "");
  EXPECT_EQ(form->dbtxtFlattening->Text(), "6.5");
}

TEST_F(BoundControlsTest, TypedNumberIsWrittenWhenTheBoxLosesTheFocus) {
  StartWithSample();
  FocusByTab(form->dbtxtFlattening);
  QTest::keyClicks(form->dbtxtFlattening, "6.50");  // replaces the selected text
  // Typing alone puts the record set in edit state and marks the box as modified; the field itself
  // gets the number when the focus leaves.
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  EXPECT_TRUE(form->dbtxtFlattening->IsModified());
  FocusByTab(form->dbtxtSemiMajorAxis);
  EXPECT_EQ(RecordSet().FieldByName("INV_F").AsFloat(), 6.5);
  // The box is shown again from the field after the write, so the typed "6.50" comes back as
  // "6.5".
  EXPECT_EQ(form->dbtxtFlattening->Text(), "6.5");
  EXPECT_FALSE(form->dbtxtFlattening->IsModified());
}

TEST_F(BoundControlsTest, TheFloatFilterDropsLettersAndBlanks) {
  StartWithSample();
  FocusByTab(form->dbtxtSemiMajorAxis);
  // Delete clears the selected 6378137, so what remains afterwards is just what the filter let
  // through.
  QTest::keyClick(form->dbtxtSemiMajorAxis, Qt::Key_Delete);
  // The blank, the x, the quote and the underscore are dropped. The e passes because it can begin
  // an exponent, which leaves "6378e" even though that is not yet a number.
  QTest::keyClicks(form->dbtxtSemiMajorAxis, "6 37x8e'_");
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6378e");
}

TEST_F(BoundControlsTest, TextThatIsNoNumberFailsOnWriteBackAndNothingMoves) {
  StartWithSample();
  // Both texts consist of characters the filter accepts, so the failure can come only at the
  // conversion: "1e" lacks its exponent digits and "6.3.7" has two separators.
  for (const char* text : {"1e", "6.3.7"}) {
    FocusByTab(form->dbtxtFlattening);
    // On the second pass the rejected "1e" is still in the box, and the selection makes the new
    // text replace it.
    form->dbtxtFlattening->selectAll();
    QTest::keyClicks(form->dbtxtFlattening, text);
    EXPECT_EQ(form->dbtxtFlattening->Text(), text);
    // Queued before the click, because the click itself sets off the write and with it the error
    // dialog.
    answers.Expect(PressEnter());
    Click(Next());
    ASSERT_FALSE(answers.Seen().empty());
    EXPECT_TRUE(
        answers.Seen().back().text.startsWith(QString("\"%1\" is not a valid float.").arg(text)))
        << answers.Seen().back().text.toStdString();
    // A failed write cancels the move and loses nothing: row 1 stays current, the text stays in
    // the box for correction, and the field keeps its old 298.257222101.
    EXPECT_EQ(RecordSet().RecNo(), 1);
    EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
    EXPECT_EQ(form->dbtxtFlattening->Text(), text);
    EXPECT_TRUE(form->dbtxtFlattening->IsModified());
    EXPECT_EQ(RecordSet().FieldByName("INV_F").AsFloat(), 298.257222101);
  }
}

// Escape undoes the box, not the edit: the text returns to 1024 and is selected again, but the
// record set stays in dsEdit.
TEST_F(BoundControlsTest, EscapeRestoresTheFieldAndKeepsEditState) {
  StartWithSample();
  FocusByTab(form->dbtxtEllipsoidCode);
  QTest::keyClicks(form->dbtxtEllipsoidCode, "99");
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "99");
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_Escape);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  EXPECT_EQ(form->dbtxtEllipsoidCode->selectedText(), "1024");
}

// The limit of 8 applies to text entered or set, not to a value from the table. The nine
// characters of 123456789 show whole, while "abcdefghij" set from code is cut to "abcdefgh".
TEST_F(BoundControlsTest, TheCodeBoxShowsALongCodeWholeAndKeepsItsLimit) {
  StartWith({"'long', '123456789', 1, 1, 1"});
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "123456789");
  EXPECT_EQ(form->dbtxtEllipsoidCode->MaxLength(), 8);
  form->dbtxtEllipsoidCode->SetText("abcdefghij");  // a text from code is cut
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "abcdefgh");
}

TEST_F(BoundControlsTest, TextsSetFromCodeInEditStateAreWrittenByTheInsertAction) {
  StartWithSample();
  FocusByTab(form->dbtxtEllipsoidCode);
  // End drops the selection made on gaining the focus, so the 0 is added to the code and does not
  // replace it. The key is there to bring the record set into edit state.
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_End);
  QTest::keyClicks(form->dbtxtEllipsoidCode, "0");
  ASSERT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  form->dbcboEllipsoidName->SetText("");
  form->dbtxtSemiMajorAxis->SetText("");
  form->dbtxtFlattening->SetText("");
  form->dbtxtEllipsoidCode->SetText("");
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  form->DBNavigator1->BtnClick(nbInsert);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsInsert);
  // The insert action first writes the edited row, so exactly one change is pending. Its values
  // are in column order: 0 is NAME, 1 is CODE, 2 is A and 4 is INV_F.
  const auto pending = RecordSet().PendingUpdates();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(std::get<std::string>(pending[0].values[0]), "CGCS2000");  // the name box wrote nothing
  // An emptied code is stored as an empty string, whereas an emptied number becomes NULL, held as
  // monostate.
  EXPECT_EQ(std::get<std::string>(pending[0].values[1]), "");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(pending[0].values[2]));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(pending[0].values[4]));
}

// The counterpart of the test above: without a key typed first there is no edit to write to, so
// the cleared boxes leave no pending change and the insert just shows a blank row.
TEST_F(BoundControlsTest, TextsSetFromCodeInBrowseStateAreNotWritten) {
  StartWithSample();
  form->dbtxtSemiMajorAxis->SetText("");
  form->dbtxtEllipsoidCode->SetText("");
  form->DBNavigator1->BtnClick(nbInsert);
  EXPECT_TRUE(RecordSet().PendingUpdates().empty());
  EXPECT_EQ(Shown(), (std::vector<QString>{"", "", "", ""}));
}

TEST_F(BoundControlsTest, GainingTheFocusReShowsTheField) {
  StartWithSample();
  // Set in browse state, the text never reaches the field, so gaining the focus replaces it with
  // the stored 6378137.
  form->dbtxtSemiMajorAxis->SetText("1");
  FocusByTab(form->dbtxtSemiMajorAxis);
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6378137");
  EXPECT_EQ(form->dbtxtSemiMajorAxis->selectedText(), "6378137");
}

TEST_F(BoundControlsTest, TheNameBoxEntersEditStateAndUndoesChangesWhenReadOnly) {
  StartWithSample();
  FocusByTab(form->dbcboEllipsoidName);
  QTest::keyClicks(form->dbcboEllipsoidName, "X");
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  EXPECT_TRUE(form->dbcboEllipsoidName->IsModified());
  EXPECT_FALSE(form->dbcboEllipsoidName->view()->isVisible());  // an empty list never opens
  FocusByTab(form->dbtxtEllipsoidCode);
  // Compared with the box and not with a literal, so the check does not depend on where the X
  // landed in the name.
  EXPECT_EQ(RecordSet().FieldByName("NAME").AsString(),
            form->dbcboEllipsoidName->Text().toStdString());
  form->dbcboEllipsoidName->SetReadOnly(true);
  // Taken after the first edit was written, so that only the effect of the Y is compared.
  const QString before = form->dbcboEllipsoidName->Text();
  FocusByTab(form->dbcboEllipsoidName);
  QTest::keyClicks(form->dbcboEllipsoidName, "Y");
  EXPECT_EQ(form->dbcboEllipsoidName->Text(), before);
}

TEST_F(BoundControlsTest, ReadOnlyEditsDropTypingBackspaceAndDelete) {
  StartWithSample();
  form->dbtxtEllipsoidCode->SetReadOnly(true);
  FocusByTab(form->dbtxtEllipsoidCode);
  QTest::keyClicks(form->dbtxtEllipsoidCode, "7");
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_Backspace);
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_Delete);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");
  // The dropped keys must not start an edit either, or leaving the row would have something to
  // write.
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsBrowse);
}

TEST_F(BoundControlsTest, WhileTheRecordSetIsClosedControlsAreEmptyAndDropKeys) {
  StartWithSample();
  // Closed after the start, so the boxes and buttons have to react to the change and not just
  // start out empty.
  RecordSet().Close();
  EXPECT_EQ(Shown(), (std::vector<QString>{"", "", "", ""}));
  EXPECT_FALSE(Prior()->isEnabled());
  EXPECT_FALSE(Next()->isEnabled());
  FocusByTab(form->dbtxtSemiMajorAxis);
  QTest::keyClicks(form->dbtxtSemiMajorAxis, "123");
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "");
  EXPECT_EQ(form->dbtxtEllipsoidCode->MaxLength(), 0);  // the limit goes with the record set
}

TEST_F(BoundControlsTest, UnderACommaLocaleTheCommaIsTheDecimalSeparator) {
  // Set before the window starts, so the first row is already shown with the comma.
  SetFormatSettings({",", "."});
  StartWithSample();
  EXPECT_EQ(form->dbtxtFlattening->Text(), "298,257222101");
  FocusByTab(form->dbtxtFlattening);
  QTest::keyClicks(form->dbtxtFlattening, "6,50");
  EXPECT_EQ(form->dbtxtFlattening->Text(), "6,50");
  FocusByTab(form->dbtxtSemiMajorAxis);
  EXPECT_EQ(RecordSet().FieldByName("INV_F").AsFloat(), 6.5);
  EXPECT_EQ(form->dbtxtFlattening->Text(), "6,5");
}

TEST_F(BoundControlsTest, PastingAsksForEditStateAndPassesNoFilter) {
  StartWithSample();
  // Holds blanks, commas and a letter that the key filter would drop if typed, which makes it
  // visible that pasting goes round it.
  QGuiApplication::clipboard()->setText("6,378,137 m");
  FocusByTab(form->dbtxtSemiMajorAxis);
  QTest::keyClick(form->dbtxtSemiMajorAxis, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6,378,137 m");
  EXPECT_TRUE(form->dbtxtSemiMajorAxis->IsModified());
  // Made read-only before the focus arrives, so the second paste below must leave the code at
  // 1024.
  form->dbtxtEllipsoidCode->SetReadOnly(true);
  answers.Expect(PressEnter());  // leaving the box writes the pasted text
  FocusByTab(form->dbtxtEllipsoidCode);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith("\"6,378,137 m\" is not a valid float."));
  QTest::keyClick(form->dbtxtEllipsoidCode, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");
}

namespace {

// Runs the same test for both separators, with the settings as its parameter.
class SeparatorSettingTest : public BoundControlsTest,
                             public ::testing::WithParamInterface<TFormatSettings> {};

}  // namespace

// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stand
// outside the unnamed namespace above.
static void PrintTo(const TFormatSettings& settings, std::ostream* out) {
  *out << "decimal separator " << settings.DecimalSeparator;
}

// A typed "." or "," is the decimal separator in force, so that neither
// convention loses the separator and turns 6378100,5 into 63781005; a second
// separator makes the text no number, refused when the box is left.
TEST_P(SeparatorSettingTest, ATypedPointOrCommaIsTheDecimalSeparator) {
  SetFormatSettings(GetParam());
  const QString separator = QString::fromStdString(GetParam().DecimalSeparator);
  StartWithSample();
  // One box gets a comma and the other a point, so under either setting one of the two keys has to
  // be translated: with "." in force, 6378100,5 shows as 6378100.5.
  TypeInto(form->dbtxtSemiMajorAxis, "6378100,5");
  TypeInto(form->dbtxtFlattening, "298.5");
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6378100" + separator + "5");
  EXPECT_EQ(form->dbtxtFlattening->Text(), "298" + separator + "5");
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  // Read back from the file after Apply. The stored number has a point under both settings, since
  // the separator concerns only what is typed and shown.
  EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT A FROM ELLIPSOIDS WHERE CODE = '1024'"),
            "6378100.5");
  EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT INV_F FROM ELLIPSOIDS WHERE CODE = '1024'"),
            "298.5");

  // Both keys become the separator in force, giving 6.3.7 or 6,3,7, which is no number in either
  // convention.
  TypeInto(form->dbtxtFlattening, "6.3,7");
  const QString twice = "6" + separator + "3" + separator + "7";
  EXPECT_EQ(form->dbtxtFlattening->Text(), twice);
  answers.Expect(PressEnter());
  FocusByTab(form->dbtxtSemiMajorAxis);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith(QString("\"%1\" is not a valid float.").arg(twice)))
      << answers.Seen()[0].text.toStdString();
  // The refused text leaves the field at the 298.5 applied above, not at the sample's first value.
  EXPECT_EQ(RecordSet().FieldByName("INV_F").AsFloat(), 298.5);
}

INSTANTIATE_TEST_SUITE_P(BothConventions, SeparatorSettingTest,
                         ::testing::Values(TFormatSettings{".", ","}, TFormatSettings{",", "."}),
                         [](const auto& info) {
                           // A test name may hold only letters, digits and underscores, so the
                           // separator itself cannot serve as the suffix and a word stands for it.
                           return std::string(info.param.DecimalSeparator == "." ? "Point"
                                                                                 : "Comma");
                         });
