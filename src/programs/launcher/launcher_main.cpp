// ellipsoid-editor-launch, the desktop entry's command: seeds a missing or
// empty database from the sample, takes a safety copy of a changed one, then
// becomes the editor (see lib/launch/launch.h).
#include "lib/launch/launch.h"

int main(int, char** argv) {
  return Launch(
      {ELLIPSOID_BIN_TO_PREFIX, ELLIPSOID_SEED_SCRIPT, ELLIPSOID_BACKUP_PROGRAM, ELLIPSOID_SAMPLE},
      argv);
}
