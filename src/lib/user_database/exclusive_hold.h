// A database file held by one connection alone, for a program that writes on
// its own: from its first read to its commit no other connection, of this
// process or another, reads or writes the file, in either journal mode.
#pragma once

#include "lib/plain_sqlite/plain_sqlite.h"

// Takes `database` for its connection alone until the connection closes:
// SQLite's exclusive locking mode, and the exclusive lock taken at once. In
// rollback mode that waits, as long as the connection's busy timeout, for
// other connections' reads and writes to end; in WAL mode for every other
// connection that has read the file to close it (a WAL reader keeps its
// shared lock for as long as it has the file open). Throws TSqliteError,
// Locked() when they did not end in time; nothing is written either way.
//
// Call it before the first statement that reads the file, and before any
// other statement of the program's session. The connection is then the
// file's one owner in the process: nothing may open and close the file (or
// its -wal) beside it, as closing a descriptor drops every POSIX lock the
// process holds on the file.
void HoldExclusively(const TPlainDatabase& database);
