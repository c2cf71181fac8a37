// A tmpfs of a few hundred KiB mounted for one test, so that a disk can fill
// up under SQLite. Mounting needs root; Mounted() is false where it is refused.
#pragma once

#include <string>

#include "support/temp_dir.h"

class SmallDisk {
 public:
  explicit SmallDisk(int kib);
  ~SmallDisk();
  bool Mounted() const { return mounted_; }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // Fills the disk with a filler file, leaving about `kib` KiB free.
  void FillLeaving(int kib);
  void RemoveFiller();

 private:
  TempDir dir_;
  bool mounted_ = false;
};
