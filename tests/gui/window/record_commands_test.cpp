// New, Apply and Delete, clicked and answered as a person would, checked in
// the database file through a connection of the test's own.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QToolButton>
#include <QtTest/QTest>

#include "lib/data/sql_query.h"
#include "lib/data/sql_transaction.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/other_program.h"
#include "support/sql_recorder.h"

namespace {

// Drives the editor's New, Apply and Delete buttons with simulated mouse and keys, then checks
// three things: the dialogs shown, the SQL the editor ran, and what the database file holds
// afterwards. A typical test starts the form on a sample file, queues the answers to the dialogs
// it expects, clicks, and reads the file back over a separate connection, so only committed
// changes count. Answers have to be queued before the click that raises the dialog, and the
// recorder is cleared just before a click whose statements are compared.
const QString kSemiMajorWarning =
    "Semi-major axis must be the number and its value must > 6,377,000 m.?";
// Both limits are exclusive: a new entry with exactly 6377000 or exactly 297 is refused. These two
// texts belong to the insert path; an update of an existing row reports unreadable numbers with
// other messages.
const QString kFlatteningWarning = "Flattening must be the number and its value must > 297 m.?";

// Members are built in the order they are declared and destroyed in reverse, so the recorder
// exists before the session starts the editor and outlives it. The form pointer stays null until a
// test calls Start, and every helper that touches a box or button relies on that having happened.
class RecordCommandsTest : public ::testing::Test {
 protected:
  // For tests content with the untouched sample of 49 rows. A test that has to alter the file
  // before the editor first reads it calls the two steps itself and puts its SQL between them.
  void StartWithSample() {
    session.CreateSampleDatabase();
    form = session.Start();
  }
  std::string Path() { return session.DatabasePath(); }
  std::optional<std::string> Value(const std::string& sql) { return QueryValue(Path(), sql); }
  // The default condition "1" is true for every row, so Count() gives the size of the whole table.
  // COUNT(*) yields a row even when nothing matches, which is why the optional can be unwrapped
  // directly.
  std::string Count(const std::string& where = "1") {
    return Value("SELECT COUNT(*) FROM ELLIPSOIDS WHERE " + where).value();
  }
  void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
  void TypeEntry(const QString& name, const QString& code, const QString& a, const QString& invF) {
    TypeInto(form->dbcboEllipsoidName, name);
    TypeInto(form->dbtxtEllipsoidCode, code);
    TypeInto(form->dbtxtSemiMajorAxis, a);
    TypeInto(form->dbtxtFlattening, invF);
  }
  std::vector<std::string> Writes() {
    std::vector<std::string> out;
    for (const std::string& sql : recorder.Expanded()) {
      if (!sql.starts_with("SELECT") && !sql.starts_with("PRAGMA")) out.push_back(sql);
    }
    return out;
  }
  bool ApplyEnabled() { return form->cmdApply->isEnabled(); }
  bool NewEnabled() { return form->cmdNew->isEnabled(); }

  SqlRecorder recorder;
  EditorSession session;
  DialogAnswers answers;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

// The stored B is spoiled before the form opens, so the row is loaded with B = 1. Apply must not
// write that back but compute a - a / invF: 6378137 - 6378137 / 298.257222101 gives about
// 6356752.31414.
TEST_F(RecordCommandsTest, ApplyAfterOpeningRewritesTheShownRowWithAFreshB) {
  session.CreateSampleDatabase();
  ExecSql(Path(), "UPDATE ELLIPSOIDS SET B = 1 WHERE CODE = '1024'");
  form = session.Start();
  recorder.Clear();
  Click(form->cmdApply);
  EXPECT_EQ(Writes(), (std::vector<std::string>{
                          "UPDATE ELLIPSOIDS SET NAME='CGCS2000',A=6378137.0,B=6356752.31414036,"
                          "INV_F=298.257222101 WHERE CODE='1024'",
                          "COMMIT", "BEGIN"}));
  // The recorded SQL text shows B rounded to 15 significant digits, so the stored double is
  // compared separately at full precision.
  EXPECT_EQ(QueryDouble(Path(), "SELECT B FROM ELLIPSOIDS WHERE CODE = '1024'"),
            6356752.3141403561);
  EXPECT_FALSE(ApplyEnabled());
  EXPECT_TRUE(NewEnabled());
  EXPECT_FALSE(form->NewRecordState());
}

// In each pair one box is good and the other empty or only white space, so each of the two checks
// is proved on its own. The click is ignored silently: no dialog, no write, and Apply stays
// available.
TEST_F(RecordCommandsTest, ApplyWithAnEmptyOrBlankNameOrCodeDoesNothing) {
  StartWithSample();
  for (auto [name, code] : std::vector<std::pair<QString, QString>>{
           {"", "1024"}, {"   ", "1024"}, {"CGCS2000", ""}, {"CGCS2000", " \t"}}) {
    form->dbcboEllipsoidName->SetText(name);
    form->dbtxtEllipsoidCode->SetText(code);
    recorder.Clear();
    Click(form->cmdApply);
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_TRUE(answers.Seen().empty());
  }
}

TEST_F(RecordCommandsTest, NewThenApplyInsertsOneRowWithTheExactDoubles) {
  StartWithSample();
  Click(form->cmdNew);
  EXPECT_TRUE(form->NewRecordState());
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_FALSE(NewEnabled());
  TypeEntry("WGS 84 (test)", "9001", "6378137", "298.257223563");
  Click(form->cmdApply);
  EXPECT_EQ(Count("CODE = '9001'"), "1");
  EXPECT_EQ(Value("SELECT NAME FROM ELLIPSOIDS WHERE CODE = '9001'"), "WGS 84 (test)");
  // The expected B is worked out in long double and narrowed to double once at the end. Where long
  // double is the wider type, doing the steps in double would round in between and could differ in
  // the last bit, which the exact comparison would catch.
  const long double a = 6378137.0L, invF = 298.257223563L;
  EXPECT_EQ(QueryDouble(Path(), "SELECT B FROM ELLIPSOIDS WHERE CODE = '9001'"),
            static_cast<double>(a - a / invF));
  EXPECT_EQ(QueryDouble(Path(), "SELECT INV_F FROM ELLIPSOIDS WHERE CODE = '9001'"), 298.257223563);
  EXPECT_FALSE(ApplyEnabled());
  EXPECT_TRUE(NewEnabled());
  EXPECT_FALSE(form->NewRecordState());
}

// The first and third cases sit exactly on the limits. With both boxes empty the warning is about
// the semi-major axis, so that box is checked first. A flattening of 0 is caught by the limit
// here, whereas on an update it reaches the division.
TEST_F(RecordCommandsTest, ARefusedNewEntryWarnsMovesTheFocusAndStaysPending) {
  StartWithSample();
  const struct {
    QString a, invF, warning;
    QWidget* focus;
  } cases[] = {
      {"6377000", "298", kSemiMajorWarning, form->dbtxtSemiMajorAxis},
      {"", "", kSemiMajorWarning, form->dbtxtSemiMajorAxis},
      {"6378137", "297", kFlatteningWarning, form->dbtxtFlattening},
      {"6378137", "0", kFlatteningWarning, form->dbtxtFlattening},
  };
  // One click on New serves all four cases: each refusal has to leave the entry pending, or the
  // next Apply would take the update path and show a different message.
  Click(form->cmdNew);
  for (const auto& c : cases) {
    TypeEntry("Refused", "9002", c.a, c.invF);
    answers.Expect(PressEnter());
    Click(form->cmdApply);
    ASSERT_FALSE(answers.Seen().empty());
    EXPECT_EQ(answers.Seen().back().title, "Warning");
    EXPECT_EQ(answers.Seen().back().text, c.warning);
    EXPECT_EQ(answers.Seen().back().icon, QMessageBox::Question);
    EXPECT_EQ(form->focusWidget(), c.focus);
    EXPECT_TRUE(form->NewRecordState());
    EXPECT_TRUE(ApplyEnabled());
  }
  EXPECT_EQ(Count("CODE = '9002'"), "0");
}

// Each case has a single unreadable box and types the other one afresh, so the second case also
// repairs what the first one emptied.
TEST_F(RecordCommandsTest, AnUpdateWithAnUnreadableNumberWarnsAndWritesNothing) {
  StartWithSample();
  const struct {
    QString a, invF, warning;
    QWidget* box;
  } cases[] = {
      {"", "298.257222101", "The semi-major axis is not a number; nothing was updated.",
       form->dbtxtSemiMajorAxis},
      {"6378137", "", "The flattening (1/f) is not a number; nothing was updated.",
       form->dbtxtFlattening},
  };
  for (const auto& c : cases) {
    TypeInto(form->dbtxtSemiMajorAxis, c.a);
    TypeInto(form->dbtxtFlattening, c.invF);
    recorder.Clear();
    answers.Expect(PressEnter());
    Click(form->cmdApply);
    ASSERT_FALSE(answers.Seen().empty());
    EXPECT_EQ(answers.Seen().back().title, "Warning");
    EXPECT_EQ(answers.Seen().back().text, c.warning);
    EXPECT_EQ(answers.Seen().back().icon, QMessageBox::Question);
    EXPECT_EQ(answers.Seen().back().buttons, QStringList{"&OK"});
    EXPECT_EQ(form->focusWidget(), c.box);
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(ApplyEnabled());
  }
  // Joining both columns into one text checks them with a single query and shows that the numbers
  // on file are still the sample's.
  EXPECT_EQ(Value("SELECT A || ' ' || INV_F FROM ELLIPSOIDS WHERE CODE = '1024'"),
            "6378137.0 298.257222101");
}

// That the code is unknown only comes out when the UPDATE has run and matched no row, so it has to
// be undone rather than prevented. The typed texts survive the warning, and correcting the code
// alone is enough for the second Apply.
TEST_F(RecordCommandsTest, AnUpdateOfACodeNoEllipsoidHasWarnsRollsItBackAndCanBeCorrected) {
  StartWithSample();
  TypeInto(form->dbcboEllipsoidName, "Corrected");
  TypeInto(form->dbtxtEllipsoidCode, "9999");
  recorder.Clear();
  answers.Expect(PressEnter());
  Click(form->cmdApply);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(answers.Seen()[0].title, "Warning");
  EXPECT_EQ(answers.Seen()[0].text, "No ellipsoid has the code \"9999\"; nothing was updated.");
  EXPECT_EQ(answers.Seen()[0].icon, QMessageBox::Question);
  EXPECT_EQ(answers.Seen()[0].buttons, QStringList{"&OK"});
  // The rollback gives back the write lock the update took.
  EXPECT_EQ(Writes(), (std::vector<std::string>{
                          "UPDATE ELLIPSOIDS SET NAME='Corrected',A=6378137.0,B=6356752.31414036,"
                          "INV_F=298.257222101 WHERE CODE='9999'",
                          "ROLLBACK", "BEGIN"}));
  EXPECT_EQ(form->focusWidget(), form->dbtxtEllipsoidCode);
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_TRUE(NewEnabled());
  EXPECT_FALSE(form->NewRecordState());

  TypeInto(form->dbtxtEllipsoidCode, "1024");
  Click(form->cmdApply);
  // Still the one warning from the first try: the corrected Apply raised no dialog.
  EXPECT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(Value("SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"), "Corrected");
  EXPECT_EQ(Count("CODE = '9999'"), "0");
  EXPECT_FALSE(ApplyEnabled());
}

// Zero is a readable number, so it passes the check that stops an empty box, and computing B then
// divides by it. That happens before any statement is run, so there is nothing to roll back.
TEST_F(RecordCommandsTest, AnUpdateWithZeroFlatteningEndsWithDivisionByZero) {
  StartWithSample();
  form->dbtxtFlattening->SetText("0");
  recorder.Clear();
  answers.Expect(PressEnter());
  Click(form->cmdApply);
  EXPECT_TRUE(answers.Seen().back().text.startsWith("Division by zero.\n\n"));
  EXPECT_EQ(answers.Seen().back().icon, QMessageBox::Critical);
  EXPECT_TRUE(Writes().empty());
  EXPECT_TRUE(ApplyEnabled());
}

// All three ways of declining must count as a no. Statements() is checked instead of Writes(), so
// not even a read may follow a declined confirmation.
TEST_F(RecordCommandsTest, DeleteAnsweredWithCancelEscapeOrTheCloseBoxChangesNothing) {
  StartWithSample();
  for (auto answer : {ClickButton("Cancel"), PressEscape(), CloseBox()}) {
    recorder.Clear();
    answers.Expect(answer);
    Click(form->cmdDelete);
    EXPECT_EQ(answers.Seen().back().title, "คำเตือน");
    EXPECT_EQ(answers.Seen().back().text, "ยืนยันว่าต้องการลบทรงรี");
    EXPECT_EQ(answers.Seen().back().buttons, (QStringList{"&OK", "Cancel"}));
    EXPECT_TRUE(recorder.Statements().empty());
  }
  EXPECT_EQ(Count(), "49");
}

// Steps to the second row first, so that deleting the shown code can be told from deleting the
// first row.
TEST_F(RecordCommandsTest, DeleteRemovesTheShownCodeCommitsAndReloads) {
  StartWithSample();
  QTest::mouseClick(form->DBNavigator1->Button(nbNext), Qt::LeftButton);
  ASSERT_EQ(form->dbtxtEllipsoidCode->Text(), "1025");
  recorder.Clear();
  answers.Expect(PressEnter());
  Click(form->cmdDelete);
  EXPECT_EQ(Count("CODE = '1025'"), "0");
  EXPECT_EQ(Count(), "48");
  EXPECT_EQ(
      recorder.Statements(),
      (std::vector<std::string>{"DELETE FROM ELLIPSOIDS WHERE CODE = ?", "COMMIT", "BEGIN",
                                "PRAGMA table_info(ELLIPSOIDS);", "PRAGMA index_list(ELLIPSOIDS);",
                                "PRAGMA index_info(\"sqlite_autoindex_ELLIPSOIDS_1\");",
                                "SELECT *, rowid FROM ELLIPSOIDS", "COMMIT", "BEGIN"}));
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");  // the first row of the reload
}

// A delete that matches nothing is still committed and followed by a reload, unlike an update,
// which is rolled back. The code " 1024 " would hit the first row if it were trimmed; all 49 rows
// remaining shows that it is passed on as typed.
TEST_F(RecordCommandsTest, ADeleteOfACodeNoEllipsoidHasWarnsAndStillReloads) {
  StartWithSample();
  for (const QString code : {"9999", " 1024 "}) {  // the code is not trimmed
    SCOPED_TRACE(code.toStdString());
    TypeInto(form->dbtxtEllipsoidCode, code);
    recorder.Clear();
    // The list of seen dialogs grows over both passes, so the two new ones, confirmation and
    // warning, are counted from here.
    const size_t before = answers.Seen().size();
    answers.Expect(PressEnter());  // the confirmation
    answers.Expect(PressEnter());
    Click(form->cmdDelete);
    ASSERT_EQ(answers.Seen().size(), before + 2);
    const SeenDialog& warning = answers.Seen().back();
    EXPECT_EQ(warning.title, "Warning");
    EXPECT_EQ(warning.text, "No ellipsoid has the code \"" + code + "\"; nothing was deleted.");
    EXPECT_EQ(warning.icon, QMessageBox::Question);
    EXPECT_EQ(warning.buttons, QStringList{"&OK"});
    EXPECT_EQ(recorder.Statements(),
              (std::vector<std::string>{"DELETE FROM ELLIPSOIDS WHERE CODE = ?", "COMMIT", "BEGIN",
                                        "PRAGMA table_info(ELLIPSOIDS);",
                                        "PRAGMA index_list(ELLIPSOIDS);",
                                        "PRAGMA index_info(\"sqlite_autoindex_ELLIPSOIDS_1\");",
                                        "SELECT *, rowid FROM ELLIPSOIDS", "COMMIT", "BEGIN"}));
    EXPECT_EQ(Count(), "49");
    EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");  // the first row of the reload
    // The reload replaces the typed code with the row's own, so the box no longer counts as
    // edited.
    EXPECT_FALSE(form->dbtxtEllipsoidCode->IsModified());
  }
}

// In SQL a comparison with NULL is not true, so CODE = '' leaves the row without a code alone. The
// 49 sample rows plus two make 51, and one deletion leaves 50.
TEST_F(RecordCommandsTest, DeleteWithAnEmptyCodeRemovesOnlyRowsWithTheEmptyCode) {
  session.CreateSampleDatabase();
  ExecSql(Path(),
          "CREATE TABLE X (Y); DROP TABLE X;"
          "INSERT INTO ELLIPSOIDS (NAME, CODE) VALUES ('empty', ''), ('null', NULL);");
  form = session.Start();
  form->dbtxtEllipsoidCode->SetText("");
  answers.Expect(PressEnter());
  Click(form->cmdDelete);
  EXPECT_EQ(Count("CODE = ''"), "0");
  EXPECT_EQ(Count("CODE IS NULL"), "1");
  EXPECT_EQ(Count(), "50");
}

// The table is created here without a unique constraint, because the sample's would refuse the
// second '7030'. The form opens on 'one', so Apply gives both rows that name and those numbers.
TEST_F(RecordCommandsTest, RowsSharingACodeAreUpdatedAndDeletedTogether) {
  ExecSql(Path(),
          "CREATE TABLE ELLIPSOIDS (NAME TEXT, CODE TEXT, A DOUBLE, B DOUBLE, INV_F DOUBLE);"
          "INSERT INTO ELLIPSOIDS VALUES ('one', '7030', 6378137, 0, 298.257223563),"
          " ('two', '7030', 1, 1, 1), ('other', '7019', 6378137, 0, 298.257222101);");
  form = session.Start();
  // Both rows, once the question naming them is answered Yes.
  answers.Expect(ClickButton("&Yes"));
  Click(form->cmdApply);
  EXPECT_EQ(Count("CODE = '7030' AND NAME = 'one' AND A = 6378137"), "2");
  // Delete asks twice here: the usual confirmation first, then the question about the two rows.
  // With the question from Apply that makes three dialogs, and the questions are numbers 0 and 2.
  answers.Expect(PressEnter());
  answers.Expect(ClickButton("&Yes"));
  Click(form->cmdDelete);
  ASSERT_EQ(answers.Seen().size(), 3u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith("2 ellipsoids have the code \"7030\""));
  EXPECT_TRUE(answers.Seen()[2].text.startsWith("2 ellipsoids have the code \"7030\""));
  EXPECT_EQ(Count("CODE = '7030'"), "0");
  EXPECT_EQ(Count(), "1");
}

// The sample already has the code 7030, so SQLite itself refuses the INSERT. The entry has to stay
// pending, or a retry after correcting the code would become an update.
TEST_F(RecordCommandsTest, ADuplicateCodeShowsSqliteMessageAndChangesNoState) {
  StartWithSample();
  Click(form->cmdNew);
  TypeEntry("Duplicate", "7030", "6378137", "298.257223563");
  answers.Expect(PressEnter());
  Click(form->cmdApply);
  EXPECT_TRUE(answers.Seen().back().text.startsWith(
      "UNIQUE constraint failed: ELLIPSOIDS.CODE.\n\nThe new ellipsoid with the code \"7030\" "
      "was not saved; Apply is available to try again.\n\nPress OK to ignore"))
      << answers.Seen().back().text.toStdString();
  EXPECT_TRUE(form->NewRecordState());
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_FALSE(NewEnabled());
  EXPECT_EQ(Count("NAME = 'Duplicate'"), "0");
}

// Renaming the table away makes the first read fail, which leaves the record set closed; renaming
// it back does not reopen it. Apply must therefore insert without the help of the record set.
TEST_F(RecordCommandsTest, NewWorksOnAClosedRecordSetAndTheNextApplyInserts) {
  session.CreateSampleDatabase();
  ExecSql(Path(), "ALTER TABLE ELLIPSOIDS RENAME TO HIDDEN");
  answers.Expect(PressEnter());
  form = session.Start();
  ExecSql(Path(), "ALTER TABLE HIDDEN RENAME TO ELLIPSOIDS");
  Click(form->cmdNew);
  EXPECT_TRUE(form->NewRecordState());
  EXPECT_FALSE(form->BrowseRecordSet()->Active());
  // With the record set closed only the name box takes typing; the edits
  // take texts set from code.
  TypeInto(form->dbcboEllipsoidName, "Typed while closed");
  EXPECT_EQ(form->dbcboEllipsoidName->Text(), "Typed while closed");
  form->dbtxtEllipsoidCode->SetText("9007");
  form->dbtxtSemiMajorAxis->SetText("6378137");
  form->dbtxtFlattening->SetText("298.3");
  Click(form->cmdApply);
  EXPECT_EQ(answers.Seen().size(), 1u);  // only the start-up error
  EXPECT_EQ(Value("SELECT NAME FROM ELLIPSOIDS WHERE CODE = '9007'"), "Typed while closed");
  EXPECT_FALSE(form->NewRecordState());
  EXPECT_FALSE(ApplyEnabled());
}

// Stepping to another row puts an existing ellipsoid in the boxes, yet the next Apply must still
// insert. The pending state belongs to the form, not to the row being shown.
TEST_F(RecordCommandsTest, MovingWhileANewEntryIsPendingKeepsItPending) {
  StartWithSample();
  Click(form->cmdNew);
  QTest::mouseClick(form->DBNavigator1->Button(nbNext), Qt::LeftButton);
  EXPECT_TRUE(form->NewRecordState());
  TypeEntry("Moved", "9003", "6378200", "298.3");
  Click(form->cmdApply);
  EXPECT_EQ(Count("CODE = '9003' AND NAME = 'Moved'"), "1");
}

// Delete goes by the text in the code box, even during a new entry. The reload then shows the
// first row while the entry is still pending, so an Apply at this point would insert and not
// update 1024.
TEST_F(RecordCommandsTest, DeleteWhileANewEntryIsPendingUsesTheTypedCode) {
  StartWithSample();
  Click(form->cmdNew);
  TypeInto(form->dbtxtEllipsoidCode, "7030");
  answers.Expect(PressEnter());
  Click(form->cmdDelete);
  EXPECT_EQ(Count("CODE = '7030'"), "0");
  EXPECT_TRUE(form->NewRecordState());
  EXPECT_FALSE(NewEnabled());
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");
}

// The name would end the statement and drop the table if it were pasted into the SQL unquoted. The
// count of 50, the 49 sample rows and the new one, shows that the table is still there.
TEST_F(RecordCommandsTest, HostileTextIsStoredVerbatim) {
  StartWithSample();
  Click(form->cmdNew);
  TypeEntry("x'); DROP TABLE ELLIPSOIDS; --", "9004", "6378137", "298.3");
  Click(form->cmdApply);
  EXPECT_EQ(Value("SELECT NAME FROM ELLIPSOIDS WHERE CODE = '9004'"),
            "x'); DROP TABLE ELLIPSOIDS; --");
  EXPECT_EQ(Count(), "50");
}

TEST_F(RecordCommandsTest, DeleteNeverWritesThePendingChangesOfTheRecordSet) {
  StartWithSample();
  // An edit of the first row (a stale B), then New's clearing of it.
  TypeInto(form->dbtxtSemiMajorAxis, "6378000");
  Click(form->cmdApply);  // writes the row with a fresh B; the record set keeps its edit
  TypeInto(form->dbcboEllipsoidName, "Edited");
  Click(form->cmdNew);  // settles the edited row with cleared texts
  TypeEntry("Inserted", "9005", "6378137", "298.3");
  Click(form->cmdApply);  // writes the new row; the record set keeps it as a pending insert
  QTest::mouseClick(form->DBNavigator1->Button(nbNext), Qt::LeftButton);
  // Without pending changes in the record set the rest of the test would pass without proving
  // anything.
  ASSERT_FALSE(form->BrowseRecordSet()->PendingUpdates().empty());
  recorder.Clear();
  // Read after Apply has stored the fresh B. Should the record set's old edit be written during
  // the delete, its stale B would show up as a difference from this value.
  const double b = QueryDouble(Path(), "SELECT B FROM ELLIPSOIDS WHERE CODE = '1024'");
  answers.Expect(PressEnter());
  answers.Expect(PressEnter());  // no row has the code
  // No row has this code, so the DELETE itself changes nothing and any difference in the table
  // would have to come from the pending changes.
  form->dbtxtEllipsoidCode->SetText("none");
  Click(form->cmdDelete);
  for (const std::string& sql : Writes())
    EXPECT_TRUE(sql.starts_with("DELETE") || sql == "COMMIT" || sql == "BEGIN") << sql;
  EXPECT_EQ(Count("CODE = '9005'"), "1");
  EXPECT_EQ(Value("SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"), "CGCS2000");
  EXPECT_EQ(QueryDouble(Path(), "SELECT B FROM ELLIPSOIDS WHERE CODE = '1024'"), b);
  EXPECT_EQ(Count(), "50");
  // The reload after the delete discards the pending changes, so a later command cannot write them
  // either.
  EXPECT_TRUE(form->BrowseRecordSet()->PendingUpdates().empty());
}

// A refused commit is rolled back at once and said to be so: Apply comes
// back, and the next command does not commit the refused change with itself.
TEST_F(RecordCommandsTest, ARefusedCommitIsRolledBackReportedAndApplyComesBack) {
  StartWithSample();
  {
    // The lock lets the UPDATE through and makes only the COMMIT fail, as the recorded statements
    // below show. It is held to the end of this block, so the next command finds the file free
    // again.
    OtherProgramLock lock(Path());
    answers.Expect(PressEnter());
    form->dbcboEllipsoidName->SetText("Locked out");
    recorder.Clear();
    Click(form->cmdApply);
    EXPECT_TRUE(answers.Seen().back().text.startsWith(
        "database is locked.\n\nThe change to the ellipsoid with the code \"1024\" was not "
        "saved; Apply is available to try again.\n\n"))
        << answers.Seen().back().text.toStdString();
    EXPECT_EQ(Writes(),
              (std::vector<std::string>{"UPDATE ELLIPSOIDS SET NAME='Locked out',A=6378137.0,"
                                        "B=6356752.31414036,INV_F=298.257222101 WHERE CODE='1024'",
                                        "COMMIT", "ROLLBACK", "BEGIN"}));
    EXPECT_TRUE(ApplyEnabled());
    // The BEGIN after the ROLLBACK matters: the following command needs an open transaction to
    // work in.
    EXPECT_TRUE(form->Transaction()->Active());
  }
  // This commit succeeds. Had the refused UPDATE been left in the transaction, it would reach the
  // file now and 1024 would be called "Locked out".
  Click(form->cmdNew);
  TypeEntry("Next command", "9006", "6378137", "298.3");
  Click(form->cmdApply);
  EXPECT_EQ(Value("SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"), "CGCS2000");
  EXPECT_EQ(Count("CODE = '9006'"), "1");
}

// The lock is gone before the window closes, so a change still waiting in the transaction could be
// committed on the way out. The old name shows that it was not.
TEST_F(RecordCommandsTest, AFailedCommitIsRolledBackWhenTheWindowCloses) {
  StartWithSample();
  {
    OtherProgramLock lock(Path());
    answers.Expect(PressEnter());
    form->dbcboEllipsoidName->SetText("Never committed");
    Click(form->cmdApply);
  }
  Click(form->cmdCancel);
  EXPECT_EQ(Value("SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"), "CGCS2000");
  EXPECT_EQ(IntegrityCheck(Path()), "ok");
}

// Nothing that reads the boxes runs between the delete statement and its
// commit: a half-typed number cannot leave a delete that ran uncommitted.
TEST_F(RecordCommandsTest, DeleteIsCommittedThoughABoxHoldsAHalfTypedNumber) {
  StartWithSample();
  TypeInto(form->dbtxtSemiMajorAxis, "1e");
  answers.Expect(PressEnter());  // leaving the box may report its text
  answers.Expect(PressEnter());  // the confirmation
  Click(form->cmdDelete);
  ASSERT_FALSE(answers.Seen().empty());
  EXPECT_EQ(answers.Seen().back().text, "ยืนยันว่าต้องการลบทรงรี");  // nothing after it
  EXPECT_EQ(Count("CODE = '1024'"), "0");  // committed: seen by another connection
  EXPECT_EQ(Count(), "48");
  // Row 1024 is the one deleted, so the reload starts at 1025 and its semi-major axis takes the
  // place of the half-typed "1e".
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1025");  // the first row of the reload
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6378136.5");
  EXPECT_FALSE(form->dbtxtSemiMajorAxis->IsModified());
}

TEST_F(RecordCommandsTest, DeleteOnAClosedRecordSetIsCommittedAndOpensIt) {
  session.CreateSampleDatabase();
  // The row with the empty code is added while the table still has its own name. With the record
  // set closed the code box is empty, so this is the one row the delete will match.
  ExecSql(Path(),
          "INSERT INTO ELLIPSOIDS (NAME, CODE) VALUES ('no code', '');"
          "ALTER TABLE ELLIPSOIDS RENAME TO HIDDEN");
  answers.Expect(PressEnter());  // the failed start
  form = session.Start();
  ExecSql(Path(), "ALTER TABLE HIDDEN RENAME TO ELLIPSOIDS");
  ASSERT_FALSE(form->BrowseRecordSet()->Active());
  ASSERT_EQ(form->dbtxtEllipsoidCode->Text(), "");
  answers.Expect(PressEnter());  // the confirmation
  Click(form->cmdDelete);
  // The start-up error and the confirmation. There is no warning that nothing was deleted, because
  // one row did match.
  EXPECT_EQ(answers.Seen().size(), 2u);
  EXPECT_EQ(Count("CODE = ''"), "0");  // committed: seen by another connection
  EXPECT_EQ(Count(), "49");
  // The reload that follows a delete opens the record set, so the form recovers from the failed
  // start without a restart.
  EXPECT_TRUE(form->BrowseRecordSet()->Active());
}
