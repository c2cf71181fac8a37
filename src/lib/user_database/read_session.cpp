/*
 * Opens the file for reading, either live or as an unchanging copy.
 */
#include "lib/user_database/read_session.h"

TReadSession::TReadSession(const std::string& path, TOptions options)
    : file_(path, TPlainDatabase::TForReading{SQLITE_OPEN_NOMUTEX}, options.busyMilliseconds) {
  // A plain BEGIN is deferred: the first read fixes the state seen.
  if (options.snapshot) file_.Exec("BEGIN");
}

TReadSession::TReadSession(const std::string& path, TSafetyCopy)
    : file_(path, TPlainDatabase::TUnchangingFile{}) {}
