// A code that several rows share: Apply and Delete act on every row with the
// shown code, so the user is asked, naming the count and listing the rows as
// the file holds them, before that is committed. Answered both ways, then the
// next command. Details (F2) says the code is shared.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QDialog>
#include <QToolButton>
#include <QtTest/QTest>

#include <string>
#include <vector>

#include "gui/window/details_dialog.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/own_dialogs.h"

namespace {

// Every row of the file with its doubles to the bit, in storage order.
std::vector<SqlRow> AllRows(const std::string& path) {
  return QuerySql(path,
                  "SELECT rowid, NAME, CODE, quote(A), quote(B), quote(INV_F) FROM ELLIPSOIDS "
                  "ORDER BY rowid");
}

// Whether another program can take the write lock now.
bool OtherProgramCanWrite(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc == SQLITE_OK;
}

enum class Command { Apply, Delete };

struct SharedCodeCase {
  const char* name;
  Command command;
  DialogAnswers::Answer answer;
  bool yes;
};

std::ostream& operator<<(std::ostream& out, const SharedCodeCase& c) {
  return out << c.name;
}

const SharedCodeCase kCases[] = {
    {"ApplyAnsweredYes", Command::Apply, ClickButton("&Yes"), true},
    {"ApplyAnsweredWithEnter", Command::Apply, PressEnter(), false},
    {"ApplyAnsweredWithEscape", Command::Apply, PressEscape(), false},
    {"DeleteAnsweredYes", Command::Delete, ClickButton("&Yes"), true},
    {"DeleteAnsweredWithEnter", Command::Delete, PressEnter(), false},
    {"DeleteAnsweredWithCloseBox", Command::Delete, CloseBox(), false},
};

class SharedCodeTest : public ::testing::TestWithParam<SharedCodeCase> {
 protected:
  void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Steps from the first row to the first one coded `code`.
  void StepTo(const QString& code) {
    for (int i = 0; i < 100 && form->dbtxtEllipsoidCode->Text() != code; ++i)
      Click(form->DBNavigator1->Button(nbNext));
    ASSERT_EQ(form->dbtxtEllipsoidCode->Text(), code);
  }

  EditorSession session;
  DialogAnswers answers;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

TEST_P(SharedCodeTest, SeveralRowsAreWrittenOnlyAfterTheUserSaidYes) {
  const SharedCodeCase& c = GetParam();
  const std::string path = session.DatabasePath();
  CreateRealTable(path);
  form = session.Start();
  StepTo("7043");
  const std::vector<SqlRow> before = AllRows(path);

  if (c.command == Command::Apply) {
    TypeInto(form->dbcboEllipsoidName, "Edited");
    answers.Expect(c.answer);
    Click(form->cmdApply);
  } else {
    answers.Expect(PressEnter());  // the confirmation, which speaks of one
    answers.Expect(c.answer);
    Click(form->cmdDelete);
  }

  ASSERT_EQ(answers.Seen().size(), c.command == Command::Apply ? 1u : 2u);
  const SeenDialog& question = answers.Seen().back();
  // The rows as the file held them, not as the update left them: their own
  // names, not the "Edited" that Apply writes.
  const std::string listed =
      "\n\n\"WGS 72\": a 6378135, 1/f 298.26\n\"WGS 72 (Transit)\": a 6378135, 1/f 298.26\n"
      "\"WGS 72 typo\": a 6378153, 1/f 298.26\n\n";
  EXPECT_EQ(question.text.toStdString(),
            c.command == Command::Apply
                ? "3 ellipsoids have the code \"7043\": Apply writes the shown name and figures "
                  "over all 3 of them." +
                      listed + "Overwrite all 3?"
                : "3 ellipsoids have the code \"7043\": Delete removes all 3 of them." + listed +
                      "Delete all 3?");
  EXPECT_EQ(question.buttons, (QStringList{"&Yes", "&No"}));
  EXPECT_EQ(question.defaultButton, "&No");

  // The file: nothing changed after No; after Yes, the three rows and no other.
  const std::vector<SqlRow> after = AllRows(path);
  std::vector<SqlRow> expected;
  for (SqlRow row : before) {
    const bool shared = row[2] == "7043";
    if (c.yes && shared && c.command == Command::Delete) continue;
    if (c.yes && shared) row[1] = "Edited";
    expected.push_back(row);
  }
  if (c.yes && c.command == Command::Apply) {
    // A, B and INV_F come from the shown row: compared for the three as one.
    for (size_t i = 0; i < after.size(); ++i) {
      if (after[i][2] == "7043") {
        EXPECT_EQ(after[i][1], "Edited");
        for (int column = 3; column < 6; ++column) expected[i][column] = after[i][column];
      }
    }
    EXPECT_EQ(QueryValue(path,
                         "SELECT COUNT(DISTINCT quote(A) || quote(INV_F)) FROM ELLIPSOIDS "
                         "WHERE CODE = '7043'"),
              "1");
  }
  EXPECT_EQ(after, expected);
  EXPECT_TRUE(OtherProgramCanWrite(path));

  // No leaves the command to retry as a refused write does: Apply stays on.
  if (c.command == Command::Apply) {
    EXPECT_EQ(form->cmdApply->isEnabled(), !c.yes);
  }

  // The next command, on a code of one row, asks only its confirmation and
  // removes that row and no other.
  const size_t told = answers.Seen().size();
  answers.Expect(PressEnter());
  TypeInto(form->dbtxtEllipsoidCode, "1024");
  Click(form->cmdDelete);
  EXPECT_EQ(answers.Seen().size(), told + 1);
  std::vector<SqlRow> remaining;
  for (const SqlRow& row : after) {
    if (row[2] != "1024") remaining.push_back(row);
  }
  EXPECT_EQ(AllRows(path), remaining);
}

INSTANTIATE_TEST_SUITE_P(Answers, SharedCodeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// F2 on the shown row; returns what it says of the rows with the code.
QString RowsWithCodeInDetails(TfrmSetEllipsoid* form) {
  OwnDialogs dialogs;
  QString said;
  dialogs.Expect([&](QDialog* dialog) {
    auto* details = qobject_cast<TDetailsDialog*>(dialog);
    ASSERT_NE(details, nullptr);
    said = details->Value("rowsWithCode");
    QTest::keyClick(details, Qt::Key_Escape);
  });
  PressKey(form, Qt::Key_F2);
  EXPECT_EQ(dialogs.Pending(), 0u);
  return said;
}

}  // namespace

// Thirteen rows share a code, with names and doubles of their own: the
// question lists the first ten as stored (17-digit doubles, a NULL, a text)
// and counts the rest; No keeps every one of them, Yes deletes all thirteen.
// F2 says the code is shared by thirteen rows, then by none.
TEST(SharedCodeList, MoreThanTenRowsListTheFirstTenAndCountTheRest) {
  EditorSession session;
  DialogAnswers answers;
  // No key on CODE, as in real tables, so that the code can be shared.
  std::string sql =
      "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE,"
      " INV_F DOUBLE);"
      "INSERT INTO ELLIPSOIDS VALUES ('Alone', 'ONE', 6378137, 6356752.314245179, 298.257223563);";
  std::string listed;
  for (int n = 1; n <= 13; ++n) {
    const std::string name = "Shared " + std::to_string(n);
    std::string a = std::to_string(6378100 + n), aShown = a;
    if (n % 2 == 1) a = "6377483.8652804187", aShown = "6377483.865280419";
    if (n == 4) a = aShown = "NULL";
    const std::string invF = n == 7 ? "'n/a'" : "300.80172554335490";
    sql += "INSERT INTO ELLIPSOIDS VALUES ('" + name + "', 'S', " + a + ", 6356700, " + invF + ");";
    if (n <= 10) {
      listed +=
          "\n\"" + name + "\": a " + aShown + ", 1/f " + (n == 7 ? "'n/a'" : "300.8017255433549");
    }
  }
  const std::string path = session.DatabasePath();
  ExecSql(path, sql);
  TfrmSetEllipsoid* form = session.Start();
  const std::vector<SqlRow> before = AllRows(path);
  ASSERT_EQ(form->dbtxtEllipsoidCode->Text(), "ONE");
  EXPECT_EQ(RowsWithCodeInDetails(form), "1");
  TypeInto(form->dbtxtEllipsoidCode, "S");
  EXPECT_EQ(RowsWithCodeInDetails(form),
            "13: the code is shared; Apply and Delete act on all 13 of them");

  const std::string question =
      "13 ellipsoids have the code \"S\": Delete removes all 13 of them.\n" + listed +
      "\n… and 3 more\n\nDelete all 13?";
  answers.Expect(PressEnter());  // the confirmation
  answers.Expect(PressEnter());  // No, the default
  QTest::mouseClick(form->cmdDelete, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 2u);
  EXPECT_EQ(answers.Seen()[1].text.toStdString(), question);
  EXPECT_EQ(AllRows(path), before);

  answers.Expect(PressEnter());
  answers.Expect(ClickButton("&Yes"));
  QTest::mouseClick(form->cmdDelete, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 4u);
  EXPECT_EQ(answers.Seen()[3].text.toStdString(), question);
  EXPECT_EQ(AllRows(path), std::vector<SqlRow>{before.front()});
  EXPECT_TRUE(OtherProgramCanWrite(path));
  TypeInto(form->dbtxtEllipsoidCode, "S");
  EXPECT_EQ(RowsWithCodeInDetails(form), "0");
}

namespace {

class SharedCodeMeanwhileTest : public ::testing::TestWithParam<const char*> {};

// Another program's insert of one more row with the code, without waiting:
// its SQLite result code.
int InsertAnotherWithTheCode(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const int rc = sqlite3_exec(
      db, "INSERT INTO ELLIPSOIDS VALUES ('Added meanwhile', '7043', 6378140, 6356755, 298.257)",
      nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

}  // namespace

// Another program tries to add a row with the shared code while the question
// is open, and the user says Yes: the window holds the write lock while it
// asks, so the insert is refused and the write meets the three rows listed
// and no others, in either journal mode (in WAL mode a read alone would not
// hold it off). Once the question is answered the other program's insert goes
// in, and the next Apply lists the four rows the file then holds.
TEST_P(SharedCodeMeanwhileTest, AnotherProgramWritesNothingDuringTheQuestion) {
  const std::string mode = GetParam();
  EditorSession session;
  DialogAnswers answers;
  const std::string path = session.DatabasePath();
  CreateRealTable(path);
  ExecSql(path, "PRAGMA journal_mode=" + mode);
  ASSERT_EQ(QueryValue(path, "PRAGMA journal_mode"), mode);
  TfrmSetEllipsoid* form = session.Start();
  for (int i = 0; i < 100 && form->dbtxtEllipsoidCode->Text() != "7043"; ++i)
    QTest::mouseClick(form->DBNavigator1->Button(nbNext), Qt::LeftButton);
  ASSERT_EQ(form->dbtxtEllipsoidCode->Text(), "7043");
  const std::vector<SqlRow> before = AllRows(path);

  TypeInto(form->dbcboEllipsoidName, "Edited");
  int inserted = -1;
  answers.Expect([&](QMessageBox* box) {
    inserted = InsertAnotherWithTheCode(path);
    ClickButton("&Yes")(box);
  });
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith("3 ellipsoids have the code \"7043\""));
  EXPECT_EQ(inserted, SQLITE_BUSY);

  const std::vector<SqlRow> after = AllRows(path);
  std::vector<SqlRow> expected = before;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i][2] == "7043") expected[i] = after[i];
  }
  EXPECT_EQ(after, expected);
  std::vector<std::string> names;
  for (const SqlRow& row : after) {
    if (row[2] == "7043") names.push_back(row[1].value_or("NULL"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Edited", "Edited", "Edited"}));
  EXPECT_FALSE(form->cmdApply->isEnabled());

  EXPECT_TRUE(OtherProgramCanWrite(path) || mode != "wal");
  if (mode != "wal") return;  // with a rollback journal the window's read holds writers off

  // The lock is given back: the other program's insert goes in now, and the
  // next command, Delete, asks about the four rows; No removes nothing.
  ASSERT_EQ(InsertAnotherWithTheCode(path), SQLITE_OK);
  const std::vector<SqlRow> withFour = AllRows(path);
  answers.Expect(PressEnter());  // the confirmation
  answers.Expect(PressEnter());  // No
  QTest::mouseClick(form->cmdDelete, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 3u);
  EXPECT_EQ(answers.Seen()[2].text.toStdString(),
            "4 ellipsoids have the code \"7043\": Delete removes all 4 of them.\n\n"
            "\"Edited\": a 6378135, 1/f 298.26\n\"Edited\": a 6378135, 1/f 298.26\n"
            "\"Edited\": a 6378135, 1/f 298.26\n\"Added meanwhile\": a 6378140, 1/f 298.257\n\n"
            "Delete all 4?");
  EXPECT_EQ(AllRows(path), withFour);
  EXPECT_TRUE(OtherProgramCanWrite(path));
}

INSTANTIATE_TEST_SUITE_P(JournalModes, SharedCodeMeanwhileTest, ::testing::Values("wal", "delete"));
