// The one write path swept for every writer, as SQLite sweeps its own: the
// fix, restore and import each run as a real process with a VFS preloaded
// that fails its Nth file operation, for every N the program makes, with an
// I/O error or a power loss (the writes not yet synced dropped, the process
// killed), in rollback and in WAL mode. Afterwards the file passes integrity_check and holds
// exactly the rows before or the rows after, the program said which (0 and its report only for the
// rows after; a power loss says nothing), and every safety copy in the copy directory is a whole
// database.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/database_file.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

namespace fs = std::filesystem;

const std::string kImport = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-import";
const std::string kCheck = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check";
const std::string kRestore = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-restore";
const std::string kFaultVfs = ELLIPSOID_FAULT_VFS;

// Two rows, WGS 84's B stale; every writer changes WGS 84's row.
const std::string kTable =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
    "DOUBLE);"
    "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '7030', 6378137, 6356752.3142, 298.257223563);"
    "INSERT INTO ELLIPSOIDS VALUES ('GRS 1980', '7019', 6378137, 6356752.314140356, "
    "298.257222101);";

// Every row and value as stored, doubles to the last bit.
std::vector<SqlRow> Rows(const std::string& database) {
  return QuerySql(database,
                  "SELECT NAME, CODE, printf('%!.17g', A), printf('%!.17g', B), "
                  "printf('%!.17g', INV_F) FROM ELLIPSOIDS ORDER BY rowid");
}

struct Writer {
  const char* name;
  std::vector<std::string> (*arguments)(const UserHome& home);
};

const Writer kWriters[] = {
    {"fix",
     [](const UserHome&) {
       return std::vector<std::string>{kCheck, "--fix-stale-b"};
     }},
    {"restore",
     [](const UserHome& home) {
       return std::vector<std::string>{kRestore, "--from", home.File("copy.s3db"),
                                       "--code", "7030",   "--replace"};
     }},
    {"import",
     [](const UserHome& home) {
       return std::vector<std::string>{kImport, "--replace", home.File("rows.csv")};
     }},
};

class FaultSweep : public ::testing::TestWithParam<std::tuple<Writer, const char*, const char*>> {
 protected:
  void SetUp() override {
    const std::string mode = std::get<2>(GetParam());
    ExecSql(home.Database(), kTable + "PRAGMA journal_mode=" + mode + ";");
    ASSERT_EQ(QueryValue(home.Database(), "PRAGMA journal_mode"), mode == "WAL" ? "wal" : "delete");
    before_ = FileBytes(home.Database());
    ExecSql(home.File("copy.s3db"), kTable + "UPDATE ELLIPSOIDS SET NAME = 'WGS 84 (G1762)';");
    std::ofstream(home.File("rows.csv")) << "NAME,CODE,A,INV_F\nWGS 84 (G2139),7030,6378137,"
                                            "298.257223563\n";
  }
  // The database as it was before, and no copies.
  void Reset() {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(home.Database() + suffix);
    std::ofstream(home.Database(), std::ios::binary | std::ios::trunc) << before_;
    fs::remove_all(home.File("state"));
  }
  CommandResult RunWithFault(long at, const std::string& kind) {
    setenv("LD_PRELOAD", kFaultVfs.c_str(), 1);
    setenv("ELLIPSOID_TEST_FAULT_AT", std::to_string(at).c_str(), 1);
    setenv("ELLIPSOID_TEST_FAULT", kind.c_str(), 1);
    setenv("ELLIPSOID_TEST_FAULT_COUNT", home.File("count").c_str(), 1);
    const CommandResult result = RunCommand(std::get<0>(GetParam()).arguments(home));
    for (const char* name : {"LD_PRELOAD", "ELLIPSOID_TEST_FAULT_AT", "ELLIPSOID_TEST_FAULT",
                             "ELLIPSOID_TEST_FAULT_COUNT"})
      unsetenv(name);
    return result;
  }
  long Counted() {
    long count = 0;
    std::ifstream(home.File("count")) >> count;
    return count;
  }

  UserHome home;
  std::string before_;
};

}  // namespace

TEST_P(FaultSweep, EveryFaultLeavesTheRowsBeforeOrAfterAsTheProgramSaid) {
  const std::string kind = std::get<1>(GetParam());
  const std::vector<SqlRow> rowsBefore = Rows(home.Database());
  Reset();
  const CommandResult clean = RunWithFault(0, kind);
  ASSERT_EQ(clean.exitCode, 0) << clean.errors;
  const long operations = Counted();
  ASSERT_GT(operations, 10) << "the fault VFS counted nothing: is it preloaded?";
  const std::vector<SqlRow> rowsAfter = Rows(home.Database());
  ASSERT_NE(rowsAfter, rowsBefore);

  // The first fault that breaks the rule is reported; the sweep stops there.
  for (long at = 1; at <= operations && !HasFailure(); ++at) {
    Reset();
    const CommandResult run = RunWithFault(at, kind);
    const std::string where = "fault at operation " + std::to_string(at) + " of " +
                              std::to_string(operations) + ": exit " +
                              std::to_string(run.exitCode) + "\n" + run.output + run.errors;
    // The test's own connection rolls back what a killed program left.
    EXPECT_EQ(IntegrityCheck(home.Database()), "ok") << where;
    const std::vector<SqlRow> rows = Rows(home.Database());
    if (kind == "power") {
      EXPECT_EQ(run.exitCode, 128 + SIGKILL) << where;
      EXPECT_TRUE(rows == rowsBefore || rows == rowsAfter) << where;
    } else if (run.exitCode == 0) {
      EXPECT_EQ(rows, rowsAfter) << where;
      EXPECT_NE(run.output, "") << where;
    } else {
      EXPECT_EQ(rows, rowsBefore) << "a failure left a change in the file; " << where;
      EXPECT_NE(run.errors, "") << where;
    }
    if (fs::exists(home.CopyDirectory()))
      for (const std::string& copy : home.CopyNames()) {
        const std::string path = home.CopyDirectory() + "/" + copy;
        EXPECT_EQ(IntegrityCheck(path), "ok") << copy << "; " << where;
        EXPECT_EQ(Rows(path), rowsBefore) << copy << "; " << where;
      }
    if (run.exitCode == 0) {
      EXPECT_EQ(home.CopyNames().size(), 1u) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, FaultSweep,
                         ::testing::Combine(::testing::ValuesIn(kWriters),
                                            ::testing::Values("io", "power"),
                                            ::testing::Values("DELETE", "WAL")),
                         [](const ::testing::TestParamInfo<FaultSweep::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param) + "_" + std::get<2>(info.param);
                         });
