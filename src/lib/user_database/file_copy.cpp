#include "lib/user_database/file_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "lib/user_database/read_session.h"

TCopyResult TakeSafetyCopyOfFile(const std::string& database) {
  struct stat file;
  if (stat(database.c_str(), &file) != 0) {
    if (errno == ENOENT) return {TCopyOutcome::NoDatabase, "", {}};
    throw std::runtime_error(database + ": " + std::strerror(errno));
  }
  // Opening anything else could block (a FIFO).
  if (!S_ISREG(file.st_mode)) throw std::runtime_error(database + ": not a regular file");
  if (file.st_size == 0) return {TCopyOutcome::NoDatabase, "", {}};
  // The copy waits for other programs' writes, up to two seconds, alone; it
  // is taken outside any transaction.
  const TReadSession source(database, {.snapshot = false, .busyMilliseconds = 0});
  return TakeSafetyCopy(source.File());
}
