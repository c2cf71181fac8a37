// ellipsoid-editor-database-path: prints the path of the database file the
// editor opens, worked out by the editor's own code.
#include <cstdio>

#include "main/database_location.h"

int main() {
  std::puts(DatabaseFilePath().c_str());
  return 0;
}
