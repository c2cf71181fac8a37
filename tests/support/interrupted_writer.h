// Another program killed (SIGKILL) in the middle of its transaction on a
// database in rollback mode, after its changes spilled into the file: the
// file holds uncommitted pages (every NAME 'Interrupted', a table FILLER),
// and its journal is hot.
#pragma once

#include <string>

// Forks the writer, which must be done while this process has no connection
// open to `database`; `ready` is a scratch file the writer creates when its
// changes are in the file. Fails the test when no hot journal was left.
void KillAWriterMidTransaction(const std::string& database, const std::string& ready);
