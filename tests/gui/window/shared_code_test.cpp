// A code that several rows share: Apply and Delete act on every row with the
// shown code, so the user is asked, naming the count, before that is
// committed. Answered both ways, then the next command.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QToolButton>
#include <QtTest/QTest>

#include <string>
#include <vector>

#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"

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
  EXPECT_EQ(question.text.toStdString(),
            c.command == Command::Apply
                ? "3 ellipsoids have the code \"7043\": Apply writes the shown name and figures "
                  "over all 3 of them. Overwrite all 3?"
                : "3 ellipsoids have the code \"7043\": Delete removes all 3 of them. Delete all "
                  "3?");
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
