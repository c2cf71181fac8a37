// A fault, then the user's next command: what the file holds afterwards, what
// the user was told, whether other programs can read and begin writing, and
// whether stepping still reaches the last row. Each row of the table is one
// such sequence on the real window, a real file and a second real connection.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QToolButton>
#include <QtTest/QTest>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "lib/data/sql_query.h"
#include "lib/data/sql_transaction.h"
#include "lib/data/sqlite3_connection.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/faulty_vfs.h"
#include "support/other_program.h"
#include "support/sql_recorder.h"

namespace {

using namespace std::chrono_literals;

// The result code of `sql` run by another program on `path`, waiting for no
// lock; a transaction it began is rolled back.
int OtherProgramRuns(const std::string& path, const char* sql) {
  UntracedScope untraced;
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

constexpr const char* kRead = "SELECT COUNT(*) FROM ELLIPSOIDS";
// Taking the write lock, which a write lock left behind by the editor refuses.
constexpr const char* kBeginWriting = "BEGIN IMMEDIATE";

class Scene {
 public:
  explicit Scene(bool faultyVfs) {
    if (faultyVfs) vfs = std::make_unique<FaultyVfs>();
  }
  std::string Path() const { return session.DatabasePath(); }
  std::string Count(const std::string& where) {
    return QueryValue(Path(), "SELECT COUNT(*) FROM ELLIPSOIDS WHERE " + where).value();
  }
  void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
  void Apply() { Click(form->cmdApply); }
  void Delete() { Click(form->cmdDelete); }
  void NewEntry(const QString& name, const QString& code) {
    Click(form->cmdNew);
    TypeInto(form->dbcboEllipsoidName, name);
    TypeInto(form->dbtxtEllipsoidCode, code);
    TypeInto(form->dbtxtSemiMajorAxis, "6378137");
    TypeInto(form->dbtxtFlattening, "298.3");
  }

  std::unique_ptr<FaultyVfs> vfs;  // before the session: the window's connection uses it
  EditorSession session;
  DialogAnswers answers;
  TfrmSetEllipsoid* form = nullptr;
};

struct FaultInARow {
  const char* name;
  bool wal = false;
  bool faultyVfs = false;
  std::string setupSql = {};  // run on the sample before the window opens
  // The fault and the user's command that meets it, then the user's next
  // commands.
  std::function<void(Scene&)> fault = {};
  std::function<void(Scene&)> next = {};
  // What the user was told, in order: each message's beginning. Every
  // dialog is answered with Enter.
  std::vector<std::string> told = {};
  // Conditions on the file afterwards, each of which holds for exactly the
  // given number of rows.
  std::vector<std::pair<std::string, std::string>> fileHolds = {};
  // The arrows reach each row of the file once, not merely at most once.
  bool eachRowOnce = false;
};

std::ostream& operator<<(std::ostream& out, const FaultInARow& row) {
  return out << row.name;
}

// Refuses the connection's next "BEGIN" once, as SQLite refuses a statement
// it cannot run.
int RefuseBeginOnce(void* armed, int action, const char* detail, const char*, const char*,
                    const char*) {
  auto* flag = static_cast<bool*>(armed);
  if (*flag && action == SQLITE_TRANSACTION && detail != nullptr &&
      std::strcmp(detail, "BEGIN") == 0) {
    *flag = false;
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

// Refuses the connection's next select once, as SQLite refuses a statement
// it cannot prepare.
int RefuseSelectOnce(void* armed, int action, const char*, const char*, const char*, const char*) {
  auto* flag = static_cast<bool*>(armed);
  if (*flag && action == SQLITE_SELECT) {
    *flag = false;
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

const std::string kLocked = "database is locked.\n\n";
const std::string kNotSaved1024 =
    "The change to the ellipsoid with the code \"1024\" was not saved; Apply is available to try "
    "again.";
const std::string kConfirmation = "ยืนยันว่าต้องการลบทรงรี";

const std::string kNoMatch = "No ellipsoid has the code \"9999\"; nothing was updated.";

// After a warning about a code no row has: the code corrected, a name typed.
void CorrectTheCodeAndApply(Scene& s) {
  TypeInto(s.form->dbtxtEllipsoidCode, "1024");
  TypeInto(s.form->dbcboEllipsoidName, "Corrected");
  s.Apply();
}

void Step(Scene& s, TDBNavButtonType button, int times) {
  for (int i = 0; i < times; ++i) s.Click(s.form->DBNavigator1->Button(button));
}

// A read error at the first I/O operation of stepping through rows on
// pages of their own, then, with the disk fine again, an Apply.
FaultInARow PassingReadErrorThenApply(const char* name, bool wal) {
  return {.name = name,
          .wal = wal,
          .faultyVfs = true,
          .setupSql =
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
              "INSERT INTO ELLIPSOIDS SELECT 'Long ' || i || hex(zeroblob(400)), 'L' || i, "
              "6378137, 6356752.314245, 298.257223563 FROM n",
          .fault =
              [](Scene& s) {
                s.vfs->FailAt(1);
                Step(s, nbNext, 70);
                EXPECT_TRUE(s.vfs->Fired());
                s.vfs->FailAt(0);
              },
          .next =
              [](Scene& s) {
                TypeInto(s.form->dbcboEllipsoidName, "After the error");
                s.Apply();
                EXPECT_FALSE(s.form->cmdApply->isEnabled());
              },
          .told = {"disk I/O error"},
          .fileHolds = {{"NAME = 'After the error'", "1"}},
          .eachRowOnce = true};
}

constexpr const char* kKrassowsky =
    "INSERT INTO ELLIPSOIDS (NAME, CODE, A, B, INV_F) VALUES "
    "('Krassowsky 1940', 'KRASS40', 6378245, 6356863.018773, 298.3)";

const FaultInARow kRows[] = {
    // The retry the message invites acts on the code the user typed, not on
    // the shown row's.
    {.name = "ATypedCodeThenARefusedDeleteThenDeleteAgain",
     .setupSql = kKrassowsky,
     .fault =
         [](Scene& s) {
           OtherProgramLock reader(s.Path());
           TypeInto(s.form->dbtxtEllipsoidCode, "KRASS40");
           s.Delete();
           EXPECT_EQ(s.form->dbtxtEllipsoidCode->Text(), "KRASS40");
         },
     .next = [](Scene& s) { s.Delete(); },
     .told = {kConfirmation, kLocked + "The ellipsoids with the code \"KRASS40\" were not deleted.",
              kConfirmation},
     .fileHolds = {{"CODE = 'KRASS40'", "0"}, {"CODE = '1024'", "1"}, {"1", "49"}}},

    // A pending New entry outlives a refused Delete and is what Apply acts
    // on: its code is taken, which Apply reports for that code.
    {.name = "ANewEntryPendingThenARefusedDeleteThenApply",
     .setupSql = kKrassowsky,
     .fault =
         [](Scene& s) {
           OtherProgramLock reader(s.Path());
           s.NewEntry("Pending", "KRASS40");
           s.Delete();
           EXPECT_TRUE(s.form->NewRecordState());
           EXPECT_EQ(s.form->dbcboEllipsoidName->Text(), "Pending");
           EXPECT_EQ(s.form->dbtxtSemiMajorAxis->Text(), "6378137");
         },
     .next = [](Scene& s) { s.Apply(); },
     .told = {kConfirmation, kLocked + "The ellipsoids with the code \"KRASS40\" were not deleted.",
              "UNIQUE constraint failed: ELLIPSOIDS.CODE.\n\nThe new ellipsoid with the code "
              "\"KRASS40\" was not saved"},
     .fileHolds = {{"CODE = 'KRASS40' AND NAME = 'Krassowsky 1940'", "1"},
                   {"NAME = 'Pending'", "0"},
                   {"1", "50"}}},

    // Rows already read that another program deletes or replaces, and one it
    // adds, while the window's read is stopped by the stale-snapshot retry:
    // the arrows reach every row once.
    {.name = "AWalDeleteAndReplaceByAnotherProgramThenApplyThenNextToTheEnd",
     .wal = true,
     .fault =
         [](Scene& s) {
           Step(s, nbNext, 3);
           ExecSql(s.Path(),
                   "DELETE FROM ELLIPSOIDS WHERE CODE = (SELECT CODE FROM ELLIPSOIDS "
                   "LIMIT 1 OFFSET 1);"
                   "INSERT OR REPLACE INTO ELLIPSOIDS SELECT 'Replaced', CODE, A, B, INV_F "
                   "FROM ELLIPSOIDS LIMIT 1 OFFSET 4;"
                   "INSERT INTO ELLIPSOIDS VALUES ('Added', 'ADDED1', 6378000, 6356000, 298)");
           TypeInto(s.form->dbcboEllipsoidName, "By the editor");
           s.Apply();
           EXPECT_FALSE(s.form->cmdApply->isEnabled());
         },
     .next = [](Scene& s) { Step(s, nbNext, 80); },
     .fileHolds = {{"NAME = 'By the editor'", "1"}, {"NAME = 'Replaced'", "1"}, {"1", "49"}},
     .eachRowOnce = true},

    // Every row read to the end, then another program adds one: after the
    // stale-snapshot retry of the next Apply, Next is on again at the last
    // row read and reaches the new one.
    {.name = "AllRowsReadThenAWalInsertByAnotherProgramThenApplyThenNext",
     .wal = true,
     .fault =
         [](Scene& s) {
           Step(s, nbNext, 80);
           ASSERT_TRUE(s.form->BrowseRecordSet()->AllRowsRead());
           ExecSql(s.Path(),
                   "INSERT INTO ELLIPSOIDS VALUES ('Added', 'ADDED2', 6378000, 6356000, 298)");
           TypeInto(s.form->dbcboEllipsoidName, "By the editor");
           s.Apply();
           EXPECT_FALSE(s.form->cmdApply->isEnabled());
         },
     .next =
         [](Scene& s) {
           // From the last row read, where the user stands, one Next.
           QWidget* next = s.form->DBNavigator1->Button(nbNext);
           EXPECT_TRUE(next->isEnabled());
           s.Click(next);
           EXPECT_EQ(s.form->dbtxtEllipsoidCode->Text(), "ADDED2");
         },
     .fileHolds = {{"NAME = 'By the editor'", "1"}, {"CODE = 'ADDED2'", "1"}, {"1", "50"}},
     .eachRowOnce = true},

    // The rollback of a refused Apply, whose unlock fails (SQLite does not
    // report it): the window still keeps no write lock, and the next Apply
    // writes.
    {.name = "AnUnlockFailingInTheRollbackOfARefusedApply",
     .faultyVfs = true,
     .fault =
         [](Scene& s) {
           s.Click(s.form->cmdNew);
           Step(s, nbNext, 1);  // the entry stays pending, over the next row's texts
           s.vfs->FailAt(3);    // the insert's read, its write lock, then the unlock
           s.Apply();
           EXPECT_TRUE(s.vfs->Fired());
           s.vfs->FailAt(0);
         },
     .next =
         [](Scene& s) {
           TypeInto(s.form->dbtxtEllipsoidCode, "9005");
           s.Apply();
         },
     .told = {"UNIQUE constraint failed: ELLIPSOIDS.CODE.\n\nThe new ellipsoid"},
     .fileHolds = {{"CODE = '9005'", "1"}}},

    // The deletion is in the file, but reading the table again fails once:
    // the window opens it once more, and every row stays within reach.
    {.name = "ADeleteWhoseReloadFails",
     .fault =
         [](Scene& s) {
           static bool armed;
           armed = true;
           sqlite3_set_authorizer(s.form->Connection()->Handle(), RefuseSelectOnce, &armed);
           s.Delete();
           EXPECT_FALSE(armed);
           EXPECT_TRUE(s.form->BrowseRecordSet()->Active());
         },
     .next = [](Scene& s) { Step(s, nbNext, 60); },
     .told = {kConfirmation, "not authorized"},
     .fileHolds = {{"CODE = '1024'", "0"}, {"1", "48"}},
     .eachRowOnce = true},

    // A read error while stepping, gone by the time the user answers: the
    // first Apply afterwards writes.
    PassingReadErrorThenApply("APassingReadErrorThenApply", false),
    PassingReadErrorThenApply("APassingReadErrorInWalThenApply", true),

    {.name = "AReaderHeldAcrossApply",
     .fault =
         [](Scene& s) {
           OtherProgramLock reader(s.Path());
           TypeInto(s.form->dbcboEllipsoidName, "Refused at first");
           s.Apply();
           EXPECT_TRUE(s.form->cmdApply->isEnabled());
           // Readers are not locked out while the refused change is gone.
           EXPECT_EQ(OtherProgramRuns(s.Path(), kRead), SQLITE_OK);
         },
     .next = [](Scene& s) { s.Apply(); },
     .told = {kLocked + kNotSaved1024},
     .fileHolds = {{"CODE = '1024' AND NAME = 'Refused at first'", "1"}}},

    {.name = "AReaderHeldAcrossDeleteThenDeleteAgain",
     .fault =
         [](Scene& s) {
           OtherProgramLock reader(s.Path());
           s.Delete();
         },
     .next = [](Scene& s) { s.Delete(); },
     .told = {kConfirmation, kLocked + "The ellipsoids with the code \"1024\" were not deleted.",
              kConfirmation},
     .fileHolds = {{"CODE = '1024'", "0"}, {"1", "48"}}},

    {.name = "AWalCommitByAnotherProgramThenApply",
     .wal = true,
     .fault =
         [](Scene& s) {
           ExecSql(s.Path(), "UPDATE ELLIPSOIDS SET NAME = 'By another' WHERE CODE = '7030'");
           TypeInto(s.form->dbcboEllipsoidName, "By the editor");
           s.Apply();
         },
     .next =
         [](Scene& s) {
           s.NewEntry("Inserted after", "9001");
           s.Apply();
         },
     .told = {},
     .fileHolds = {{"CODE = '7030' AND NAME = 'By another'", "1"},
                   {"CODE = '1024' AND NAME = 'By the editor'", "1"},
                   {"CODE = '9001'", "1"}}},

    {.name = "ANoMatchUpdateInRollbackMode",
     .fault =
         [](Scene& s) {
           TypeInto(s.form->dbtxtEllipsoidCode, "9999");
           s.Apply();
           EXPECT_TRUE(s.form->cmdApply->isEnabled());
         },
     .next = CorrectTheCodeAndApply,
     .told = {kNoMatch},
     .fileHolds = {{"CODE = '1024' AND NAME = 'Corrected'", "1"}, {"CODE = '9999'", "0"}}},

    {.name = "ANoMatchUpdateAgainstAHeldRead",
     .fault =
         [](Scene& s) {
           OtherProgramLock reader(s.Path());
           TypeInto(s.form->dbtxtEllipsoidCode, "9999");
           s.Apply();  // the warning only: giving the lock back waits for no one
           EXPECT_TRUE(s.form->cmdApply->isEnabled());
         },
     .next = CorrectTheCodeAndApply,
     .told = {kNoMatch},
     .fileHolds = {{"CODE = '1024' AND NAME = 'Corrected'", "1"}}},

    {.name = "ANoMatchUpdateInWalMode",
     .wal = true,
     .fault =
         [](Scene& s) {
           TypeInto(s.form->dbtxtEllipsoidCode, "9999");
           s.Apply();
           EXPECT_EQ(OtherProgramRuns(s.Path(),
                                      "UPDATE ELLIPSOIDS SET NAME = 'Other' WHERE "
                                      "CODE = '7030'"),
                     SQLITE_OK);
         },
     .next =
         [](Scene& s) {
           TypeInto(s.form->dbtxtEllipsoidCode, "1024");
           s.Apply();
         },
     .told = {kNoMatch},
     .fileHolds = {{"CODE = '7030' AND NAME = 'Other'", "1"}}},

    {.name = "AnIoErrorAfterARefusedCommit",
     .faultyVfs = true,
     .fault =
         [](Scene& s) {
           {
             OtherProgramLock reader(s.Path());
             TypeInto(s.form->dbcboEllipsoidName, "Refused, then failed");
             s.Apply();
           }
           s.vfs->FailAt(1);
           s.Apply();
           s.vfs->FailAt(0);
         },
     .next = [](Scene& s) { s.Apply(); },
     .told = {kLocked + kNotSaved1024, "disk I/O error.\n\n" + kNotSaved1024},
     .fileHolds = {{"CODE = '1024' AND NAME = 'Refused, then failed'", "1"}}},

    {.name = "ATriggerRaisesRollback",
     .setupSql = "CREATE TRIGGER refuse BEFORE UPDATE ON ELLIPSOIDS WHEN NEW.NAME = 'Refused' "
                 "BEGIN SELECT RAISE(ROLLBACK, 'refused by a trigger'); END",
     .fault =
         [](Scene& s) {
           TypeInto(s.form->dbcboEllipsoidName, "Refused");
           s.Apply();
           EXPECT_TRUE(s.form->Transaction()->Active());
         },
     .next =
         [](Scene& s) {
           TypeInto(s.form->dbcboEllipsoidName, "Accepted");
           s.Apply();
         },
     .told = {"refused by a trigger.\n\n" + kNotSaved1024},
     .fileHolds = {{"CODE = '1024' AND NAME = 'Accepted'", "1"}, {"NAME = 'Refused'", "0"}}},

    {.name = "ABeginRefusedAfterACommitOfANewEntry",
     .fault =
         [](Scene& s) {
           static bool armed;
           armed = true;
           sqlite3_set_authorizer(s.form->Connection()->Handle(), RefuseBeginOnce, &armed);
           s.NewEntry("Inserted once", "9002");
           s.Apply();
           EXPECT_FALSE(s.form->cmdApply->isEnabled());  // the entry is in the file
           EXPECT_TRUE(s.form->cmdNew->isEnabled());
         },
     .next = [](Scene& s) { s.Apply(); },  // Apply is off: nothing happens
     .told = {"not authorized.\n\n"},
     .fileHolds = {{"CODE = '9002'", "1"}}},
};

// The sample's table, or the same rows in a table without a primary key (a
// unique index keeps the codes' constraint and its message).
enum class Table { Sample, WithoutPrimaryKey };

void CreateTable(const std::string& path, Table table) {
  if (table == Table::Sample) return CreateSampleDatabase(path);
  std::string sql = SampleDatabaseSql();
  const std::string key = " PRIMARY KEY";
  sql.erase(sql.find(key), key.size());
  ExecSql(path, sql + "CREATE UNIQUE INDEX ELLIPSOIDS_CODE ON ELLIPSOIDS (CODE);");
  EXPECT_EQ(QueryValue(path, "SELECT COUNT(*) FROM pragma_table_info('ELLIPSOIDS') WHERE pk"), "0");
}

class FaultsInARowTest : public ::testing::TestWithParam<std::tuple<FaultInARow, Table>> {};

}  // namespace

TEST_P(FaultsInARowTest, NothingAppliedIsLostInSilenceAndNobodyIsLockedOut) {
  const auto& [row, table] = GetParam();
  Scene s(row.faultyVfs);
  CreateTable(s.Path(), table);
  if (row.wal) ExecSql(s.Path(), "PRAGMA journal_mode=WAL");
  if (!row.setupSql.empty()) ExecSql(s.Path(), row.setupSql);
  s.form = s.session.Start();
  for (size_t i = 0; i < row.told.size(); ++i) s.answers.Expect(PressEnter());

  row.fault(s);
  EXPECT_EQ(OtherProgramRuns(s.Path(), kRead), SQLITE_OK);
  // The window keeps no write lock between commands.
  EXPECT_EQ(OtherProgramRuns(s.Path(), kBeginWriting), SQLITE_OK);
  row.next(s);

  std::vector<std::string> told = {};
  for (const SeenDialog& seen : s.answers.Seen()) told.push_back(seen.text.toStdString());
  ASSERT_EQ(told.size(), row.told.size()) << ::testing::PrintToString(told);
  for (size_t i = 0; i < told.size(); ++i) EXPECT_TRUE(told[i].starts_with(row.told[i])) << told[i];
  for (const auto& [where, count] : row.fileHolds) EXPECT_EQ(s.Count(where), count) << where;

  // Stepping from the first row reaches every row of the file (the record
  // set may also hold a pending new row and rows read before another program
  // deleted them), and says nothing on the way. Rows are known by their
  // rowid, whatever their values and whatever the user typed over them.
  TSQLQuery& records = *s.form->BrowseRecordSet();
  for (int i = 0; i < 1000 && !records.Bof(); ++i) s.Click(s.form->DBNavigator1->Button(nbPrior));
  std::map<std::int64_t, int> reached;
  for (int i = 0; i < 1000; ++i) {
    if (const auto rowid = records.CurrentRowId()) ++reached[*rowid];
    s.Click(s.form->DBNavigator1->Button(nbNext));
    if (records.Eof()) break;
  }
  for (const SqlRow& found : QuerySql(s.Path(), "SELECT rowid, CODE FROM ELLIPSOIDS")) {
    const int times = reached[std::stoll(found[0].value())];
    if (row.eachRowOnce) {
      EXPECT_EQ(times, 1) << found[1].value_or("NULL");
    } else {
      EXPECT_LE(times, 1) << found[1].value_or("NULL");
    }
  }
  EXPECT_EQ(s.answers.Seen().size(), told.size());

  s.Click(s.form->cmdCancel);
  for (const auto& [where, count] : row.fileHolds) EXPECT_EQ(s.Count(where), count) << where;
  EXPECT_EQ(IntegrityCheck(s.Path()), "ok");
  EXPECT_EQ(OtherProgramRuns(s.Path(), "UPDATE ELLIPSOIDS SET NAME = NAME"), SQLITE_OK);
}

INSTANTIATE_TEST_SUITE_P(Table, FaultsInARowTest,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(Table::Sample,
                                                              Table::WithoutPrimaryKey)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Table::Sample ? ""
                                                                            : "_WithoutPrimaryKey");
                         });
