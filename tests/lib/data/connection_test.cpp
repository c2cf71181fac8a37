// The connection and transaction: what SQLite receives when the database is
// opened and closed, and the errors that come back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/data/database_error.h"
#include "lib/data/database_objects.h"
#include "support/database_file.h"
#include "support/error_of.h"
#include "support/sql_recorder.h"
#include "support/temp_dir.h"

namespace {

using Trail = std::vector<std::string>;

// The recorder already exists when SetUp creates the file, and the first test compares the whole
// trail without a Clear, so CreateSampleDatabase must leave nothing in it.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateSampleDatabase(path); }
  TempDir dir;
  std::string path = dir.File("datums.s3db");
  SqlRecorder recorder;
};

// The ROW entries follow the sample table: one for user_version, five from table_info for the five
// columns, one for the single index and one for its single key column. Adding a column or an index
// to the sample changes this trail.
Trail OpenTrail() {
  Trail trail = {"OPEN", "BEGIN", "PRAGMA user_version", "ROW", "PRAGMA table_info(ELLIPSOIDS);",
                 "ROW", "ROW", "ROW", "ROW", "ROW", "PRAGMA index_list(ELLIPSOIDS);", "ROW",
                 "PRAGMA index_info(\"sqlite_autoindex_ELLIPSOIDS_1\");", "ROW",
                 // The rowid is read beside the columns: it names each row.
                 "SELECT *, rowid FROM ELLIPSOIDS"};
  // The opening fetches just the first ten rows of the select; the others wait until the current
  // row moves on.
  for (int i = 0; i < 10; ++i) trail.push_back("ROW");
  return trail;
}

}  // namespace

TEST_F(ConnectionTest, OpenSendsBeginThenKeyQueriesThenTheSelect) {
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  EXPECT_EQ(recorder.Trail(), OpenTrail());
  EXPECT_EQ(db.query.FieldByName("CODE").AsString(), "1024");
  EXPECT_EQ(db.query.TableName(), "ELLIPSOIDS");
  EXPECT_EQ(db.query.PrimaryIndexName(), "sqlite_autoindex_ELLIPSOIDS_1");
  EXPECT_TRUE(db.query.FieldByName("CODE").ProviderFlags & pfInKey);
  EXPECT_FALSE(db.query.FieldByName("NAME").ProviderFlags & pfInKey);
}

namespace {

// At each statement the opening runs (as it begins to step, its schema
// loaded), whether another program could take the write lock.
struct LockProbe {
  std::string path;
  std::vector<std::pair<std::string, bool>> seen;  // statement, writable then
  // True while the probe's own connection is at work. That connection gets the trace callback too,
  // so without this flag its BEGIN EXCLUSIVE would start another probe, and so on without end.
  bool probing = false;
};
// The trace callback finds its probe here, as it is registered with a null context. While this is
// null the callback does nothing.
LockProbe* g_probe = nullptr;

// Asks for the exclusive lock on a second connection, which a reader's lock is enough to refuse.
// No busy timeout is set, so the refusal comes at once. After a refusal the ROLLBACK has nothing
// to undo and its error is ignored.
bool AnotherProgramCouldWrite(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const bool began = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return began;
}

// For SQLITE_TRACE_STMT the third argument is the prepared statement. The probe runs inside the
// callback, so it sees the locks as they are before the statement takes its first step.
int ProbeAtStatement(unsigned, void*, void* statement, void*) {
  if (g_probe == nullptr || g_probe->probing) return 0;  // the probe's own statements
  g_probe->probing = true;
  g_probe->seen.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)),
                             AnotherProgramCouldWrite(g_probe->path));
  g_probe->probing = false;
  return 0;
}

// SQLite calls this for each connection opened while it is registered as an automatic extension,
// so the trace is in place before the connection runs its first statement.
int InstallProbe(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, ProbeAtStatement, nullptr);
  return SQLITE_OK;
}

}  // namespace

// Once the opening has taken its read, it holds it: no other program can
// write between the schema being loaded and the select stepping, which a
// read taken first by the select left open.
TEST(OpenHoldsTheFile, FromItsFirstReadOn) {
  TempDir dir;
  LockProbe probe{dir.File("datums.s3db"), {}};
  // The file is created before the extension is registered, so the statements that fill it are not
  // probed.
  CreateSampleDatabase(probe.path);
  g_probe = &probe;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(InstallProbe));
  // Held by pointer so that the objects can be destroyed at a chosen point, after g_probe is
  // cleared.
  auto objects = std::make_unique<TDatabaseObjects>();
  objects->Open(probe.path, "SELECT * FROM ELLIPSOIDS");
  g_probe = nullptr;  // the closing is not the opening's
  objects.reset();
  // The registration belongs to the whole process, so connections opened by later tests would
  // otherwise get the callback as well.
  sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(InstallProbe));
  // Two statements are exempt in the loop below, so at least three are needed for it to check
  // something. The assert also guards the access to the first and last entries.
  ASSERT_GE(probe.seen.size(), 3u);
  // A plain BEGIN is deferred: it takes no lock, so another program can still write at this point.
  EXPECT_EQ(probe.seen[0], std::make_pair(std::string("BEGIN"), true));
  EXPECT_EQ(probe.seen.back().first, "SELECT *, rowid FROM ELLIPSOIDS");
  // The statement that takes the read is probed as it begins, before it has.
  for (const auto& [sql, writable] : probe.seen) {
    if (sql != "BEGIN" && sql != "PRAGMA user_version") {
      EXPECT_FALSE(writable) << sql << " ran with the file free";
    }
  }
}

TEST_F(ConnectionTest, CloseOnWindowCloseSendsOneRollbackThenClosesTheFile) {
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  recorder.Clear();
  // EndTransaction sends the ROLLBACK, so the connection finds no open transaction when it closes
  // and sends no second one.
  db.transaction.EndTransaction();
  db.query.Close();
  db.connection.Close();
  EXPECT_EQ(recorder.Trail(), (Trail{"ROLLBACK", "CLOSE"}));
  EXPECT_FALSE(db.query.Active());
  recorder.Clear();
  // The same three calls on closed objects must send nothing, so the closing sequence can be run
  // twice.
  db.transaction.EndTransaction();
  db.query.Close();
  db.connection.Close();
  EXPECT_TRUE(recorder.Trail().empty());
}

TEST_F(ConnectionTest, CloseOnOkLetsTheConnectionRollBackAndTheLastStepDoesNothing) {
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  recorder.Clear();
  // Here the transaction is still open when the connection closes, so the ROLLBACK comes from
  // Close.
  db.query.Close();
  db.connection.Close();
  EXPECT_EQ(recorder.Trail(), (Trail{"ROLLBACK", "CLOSE"}));
  recorder.Clear();
  db.transaction.EndTransaction();
  EXPECT_FALSE(db.transaction.Active());
  EXPECT_TRUE(recorder.Trail().empty());
}

TEST_F(ConnectionTest, CommitRetainingSendsCommitAndBeginAndLeavesTheRecordSetAlone) {
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  db.query.Next();
  db.query.Edit();
  db.query.FieldByName("NAME").SetAsString("changed");
  db.query.Post();
  // Row 2 is put back into edit after its post, so the test can see that the commit neither posts
  // nor cancels it.
  db.query.Edit();
  recorder.Clear();
  db.transaction.CommitRetaining();
  EXPECT_EQ(recorder.Trail(), (Trail{"COMMIT", "BEGIN"}));
  EXPECT_TRUE(db.transaction.Active());
  EXPECT_EQ(db.query.State(), TDataSetState::dsEdit);
  EXPECT_EQ(db.query.RecNo(), 2);
  // Committing does not write the change log: the posted edit is still waiting for ApplyUpdates.
  EXPECT_EQ(db.query.PendingUpdates().size(), 1u);
  db.query.Next();  // the select goes on fetching after the commit
  EXPECT_EQ(db.query.RecNo(), 3);
}

TEST_F(ConnectionTest, UncommittedWritesAreRolledBackOnClose) {
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  const auto statement = db.NewStatement();
  statement->SQL.SetText("DELETE FROM ELLIPSOIDS");
  statement->ExecSQL();
  // There was no commit, so the closing rolls the delete back and all 49 rows return.
  db.connection.Close();
  EXPECT_EQ(QueryValue(path, "SELECT COUNT(*) FROM ELLIPSOIDS"), "49");
}

TEST_F(ConnectionTest, StatementsConnectAndBeginWhenNeeded) {
  TDatabaseObjects db;
  // Only the file name is set. ExecSQL has to open the connection and begin the transaction before
  // its own statement.
  db.connection.DatabaseName = path;
  const auto statement = db.NewStatement();
  statement->SQL.SetText("DELETE FROM ELLIPSOIDS WHERE CODE = :CODE");
  statement->ParamByName("CODE").SetAsString("7030");
  statement->ExecSQL();
  EXPECT_TRUE(db.connection.Connected());
  EXPECT_TRUE(db.transaction.Active());
  EXPECT_EQ(recorder.Trail(), (Trail{"OPEN", "BEGIN", "DELETE FROM ELLIPSOIDS WHERE CODE = ?"}));
}

TEST(ConnectionErrors, MessagesOfTheFailures) {
  TempDir dir;
  SqlRecorder recorder;
  {
    TDatabaseObjects db;  // no file named
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { db.connection.SetConnected(true); }),
              "Database connect string (DatabaseName) not filled in!");
  }
  {
    TDatabaseObjects db;
    EXPECT_EQ(ErrorOf<EDatabaseError>(
                  [&] { db.Open(dir.File("missing/datums.s3db"), "SELECT * FROM ELLIPSOIDS"); }),
              "unable to open database file");
    // The folder does not exist, so no connection was made, and the three closing calls below have
    // nothing to send.
    EXPECT_FALSE(db.connection.Connected());
    recorder.Clear();
    db.transaction.EndTransaction();
    db.query.Close();
    db.connection.Close();
    EXPECT_TRUE(recorder.Trail().empty());
  }
  {
    // The folder exists but the file does not, so SQLite creates it and the opening fails only at
    // the missing table. By then a transaction is open, which is why this closing sends ROLLBACK
    // and CLOSE.
    const std::string path = dir.File("new.s3db");
    TDatabaseObjects db;
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { db.Open(path, "SELECT * FROM ELLIPSOIDS"); }),
              "no such table: ELLIPSOIDS");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(db.transaction.Active());
    EXPECT_FALSE(db.query.Active());
    recorder.Clear();
    db.transaction.EndTransaction();
    db.query.Close();
    db.connection.Close();
    EXPECT_EQ(recorder.Trail(), (Trail{"ROLLBACK", "CLOSE"}));
  }
  {
    TDatabaseObjects db;
    db.connection.DatabaseName = dir.File("statement.s3db");
    const auto statement = db.NewStatement();
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { statement->ExecSQL(); }), "SQL statement not set");
    // Table T does not exist, yet Open complains about the kind of statement, so that check comes
    // before SQLite looks for the table.
    statement->SQL.SetText("DELETE FROM T");
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { statement->Open(); }),
              "Cannot open a non-select statement");
    // The text has no parameter marks, so looking up a name must fail.
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { statement->ParamByName("X"); }),
              "Parameter \"X\" not found");
  }
}

TEST(ConnectionErrors, BadFilesAreReportedWithSqliteTextAndLeftUnchanged) {
  TempDir dir;
  const std::string notDatabase = dir.File("text.s3db");
  std::ofstream(notDatabase) << "These are not the ellipsoids you are looking for.\n";
  TDatabaseObjects db;
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { db.Open(notDatabase, "SELECT * FROM ELLIPSOIDS"); }),
            "file is not a database");
  // The connection is closed before the file is read back, so the check covers the closing as well
  // as the failed opening.
  db.connection.Close();
  std::ifstream in(notDatabase);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "These are not the ellipsoids you are looking for.");
}
