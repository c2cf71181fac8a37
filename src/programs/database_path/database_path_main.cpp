// ellipsoid-editor-database-path: prints the path of the database file the
// editor opens, worked out by the editor's own code. When the editor could
// not open one (a settings file it cannot use), it says why on stderr and
// exits with 1, printing no path.
#include <cstdio>
#include <exception>

#include "lib/location/database_location.h"

int main() {
  try {
    std::puts(DatabaseFilePath().c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ellipsoid-editor-database-path: %s\n", error.what());
    return 1;
  }
  return 0;
}
