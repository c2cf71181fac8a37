// ellipsoid-editor-backup run as the launcher runs it, and what the tests
// do to the database between runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/database_file.h"
#include "support/program.h"
#include "support/user_home.h"

inline const std::string kBackup = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-backup";

inline CommandResult Backup(const std::string& database) {
  return RunCommand({kBackup, database});
}

// A change another program commits.
inline void Change(const std::string& database, int n) {
  ExecSql(database,
          "UPDATE ELLIPSOIDS SET NAME = 'Changed " + std::to_string(n) + "' WHERE CODE = '7030'");
}

inline std::string NameOf7030(const std::string& file) {
  return QueryValue(file, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'").value_or("(none)");
}

// Waits up to `seconds` until a copy is being written (its hidden partial
// file is there).
inline bool WaitForPartialCopy(const UserHome& home, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : home.HiddenNames())
      if (name.ends_with(".partial")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}
