/*
 * Holds a lock through a second connection until Release rolls back and closes it, on the caller's
 * thread or after a delay on another.
 */
#include "support/other_program.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/sql_recorder.h"

OtherProgramLock::OtherProgramLock(const std::string& path, Kind kind) {
  UntracedScope untraced;
  sqlite3_open(path.c_str(), &db_);
  // BEGIN alone takes no lock; the SELECT takes the shared one.
  const char* take =
      kind == kRead ? "BEGIN; SELECT COUNT(*) FROM sqlite_schema;" : "BEGIN EXCLUSIVE";
  EXPECT_EQ(sqlite3_exec(db_, take, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
}

OtherProgramLock::~OtherProgramLock() {
  // Joined first, so that Release here finds db_ already null instead of racing the thread.
  if (releaser_.joinable()) releaser_.join();
  Release();
}

void OtherProgramLock::Release() {
  if (db_ == nullptr) return;
  releasing_ = true;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
  db_ = nullptr;
}

void OtherProgramLock::ReleaseAfter(std::chrono::milliseconds delay) {
  releaser_ = std::thread([this, delay] {
    std::this_thread::sleep_for(delay);
    Release();
  });
}
