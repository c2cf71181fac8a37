// An output file that is complete or absent: written under a hidden name
// beside its target and moved into place only when complete, so that a
// reader (PROJ, say) never sees half of it and a failed run leaves the old
// file as it was. An output that is a symlink is written through: the file
// it leads to is replaced (the temporary file lies beside that one) and the
// link stays. SIGTERM, SIGINT and SIGHUP remove the temporary file before
// they end the program.
#pragma once

#include <string>

class TOutputFile {
 public:
  // Creates an empty temporary file beside `target`, with the permissions a
  // new file gets (0666 less the umask). Throws std::runtime_error, whatever
  // `replace` says, when `target` is (or leads to) an existing file that is
  // not a regular one (a FIFO, a device), or the same file as
  // `protectedFile` or its -wal, -journal or -shm (compared by device and
  // inode, or by directory and name for a file not there yet); when `target`
  // exists and `replace` is false; or when the file cannot be created.
  TOutputFile(const std::string& target, bool replace, const std::string& protectedFile);
  // Removes the temporary file unless it was moved into place.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Where to write; nothing may hold it open when Commit() runs.
  const std::string& TemporaryPath() const { return temporary_; }
  // Flushes the temporary file to disk and moves it to the target, checked
  // again as the constructor checks it: over it when replacing; otherwise only while no target
  // exists, so that a file that appeared meanwhile is never replaced. Throws std::runtime_error.
  void Commit();

 private:
  std::string target_;     // the file written: `target`, or where its links lead
  std::string named_;      // `target` as given
  std::string protected_;  // the database the export reads
  std::string temporary_;
  bool replace_;
  bool committed_ = false;
};
