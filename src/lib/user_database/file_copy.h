// A safety copy of the user's database file taken by a program that has no
// connection of its own to it (the launcher's backup program).
#pragma once

#include <string>

#include "lib/safety_copies/safety_copies.h"

// Opens `database` as every reader does (read-only, an interrupted program's
// journal rolled back first, see read_session.h) and copies through that
// connection (see TakeSafetyCopy). NoDatabase for a missing or empty file; a
// path that is not a regular file is refused before anything opens it. A
// program that holds a connection to the file copies through it instead
// (TWriteSession::TakeSafetyCopy), so that the copy is of what it holds.
TCopyResult TakeSafetyCopyOfFile(const std::string& database);
