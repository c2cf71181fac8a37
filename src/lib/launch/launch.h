// The desktop entry's command: gives a user without a database (none, or an
// empty file) the sample one, takes a safety copy of the database when it has
// changed since the last one, then becomes the editor. The usual start, on
// an unchanged file with content, starts no other program: it reads the
// settings, a few bytes of the database's header and the record of its last
// copy, and execs the editor.
#pragma once

#include <string>

// Where the installed files are, relative to the installation prefix; the
// prefix is found from the launcher's own directory, so any prefix works.
struct TInstalledLayout {
  const char* binToPrefix;    // "..": from the launcher's directory to the prefix
  const char* seedScript;     // "libexec/ellipsoid-editor/seed-database"
  const char* backupProgram;  // "libexec/ellipsoid-editor/ellipsoid-editor-backup"
  const char* sample;         // "share/ellipsoid-editor/sample/datums.s3db"
};

// Seeding is best effort: whatever stops it, the editor reports when it opens
// the file. A copy that fails is reported on stderr by the backup program and
// the editor starts all the same. Passes `argv`'s arguments on to the editor
// and returns only when the editor cannot be started (127).
int Launch(const TInstalledLayout& layout, char** argv);

// False when the file is missing or empty, or is as its last copy holds it
// (that copy still there): true when a copy is to be taken, and when that
// cannot be told. It opens and closes the database file and its WAL with
// descriptors of its own: only the launcher calls it, and the launcher has no
// SQLite connection (nor links SQLite), so no connection's locks can be
// dropped by those closes. The companion programs that hold connections go
// through TakeSafetyCopy, which reads through SQLite alone.
bool NeedsSafetyCopy(const std::string& database);

// Whether the seeding script may have something to do at `database`: nothing
// there, an empty file, or a link to anything but a file with content. (The
// script itself decides, and leaves alone what is not its to seed.)
bool MayNeedSeeding(const char* database);
