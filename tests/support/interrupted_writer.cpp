/*
 * Leaves a database as a killed writer would: a child process opens a transaction, signals through
 * a file, and is killed while it waits.
 */
#include "support/interrupted_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

void KillAWriterMidTransaction(const std::string& database, const std::string& ready) {
  // Flushed so that the child inherits no pending output to write a second time.
  std::fflush(nullptr);
  const pid_t writer = fork();
  if (writer == 0) {
    // Ends the child if the parent does not kill it; longer than the parent's wait of 10 seconds.
    alarm(20);
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // A one-page cache cannot hold 500 rows of 1000 bytes, about 500,000 bytes, so changed pages
    // spill into the file before any commit.
    const int result = sqlite3_exec(
        db,
        "PRAGMA cache_size=1; BEGIN; UPDATE ELLIPSOIDS SET NAME = 'Interrupted'; CREATE TABLE "
        "FILLER(X); INSERT INTO FILLER WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < 500) SELECT randomblob(1000) FROM n;",
        nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) std::ofstream{ready};
    pause();
    _exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  std::filesystem::remove(ready);
  std::error_code error;
  EXPECT_GT(std::filesystem::file_size(database + "-journal", error), 0u) << "no hot journal";
}
