// An output file that is complete or absent: written under a hidden name
// beside its target and moved into place only when complete, so that a
// reader (PROJ, say) never sees half of it and a failed run leaves the old
// file as it was.
#pragma once

#include <string>

class TOutputFile {
 public:
  // Creates an empty temporary file beside `target`, with the permissions a
  // new file gets (0666 less the umask). Throws std::runtime_error when
  // `target` exists and `replace` is false, or the file cannot be created.
  TOutputFile(const std::string& target, bool replace);
  // Removes the temporary file unless it was moved into place.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Where to write; nothing may hold it open when Commit() runs.
  const std::string& TemporaryPath() const { return temporary_; }
  // Flushes the temporary file to disk and moves it to the target: over it
  // when replacing; otherwise only while no target exists, so that a file
  // that appeared meanwhile is never replaced. Throws std::runtime_error.
  void Commit();

 private:
  std::string target_;
  std::string temporary_;
  bool replace_;
  bool committed_ = false;
};
