// A user's home in a temporary directory for the programs a test runs:
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR point
// into it, so the database is its data/ellipsoid-editor/datums.s3db unless a
// settings file says otherwise, and the safety copies go to its state
// directory.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

class UserHome {
 public:
  UserHome();

  const std::string& Path() const { return dir_.Path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // The default database path; its directory exists.
  std::string Database() const { return dir_.File("data/ellipsoid-editor/datums.s3db"); }
  std::string CopyDirectory() const { return dir_.File("state/ellipsoid-editor/backups"); }
  // The names of the copies in the copy directory, sorted; none when it is
  // missing. Hidden files (the lock, the record of the last copy, a copy
  // being written) are not copies.
  std::vector<std::string> CopyNames() const;
  // The hidden files in the copy directory, sorted.
  std::vector<std::string> HiddenNames() const;

 private:
  TempDir dir_;
};
