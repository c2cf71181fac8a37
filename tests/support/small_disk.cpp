/*
 * Mounts a size-limited tmpfs over a temporary directory and detaches it before that directory is
 * removed, as the destructor body runs ahead of dir_'s own.
 */
#include "support/small_disk.h"

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <string>

SmallDisk::SmallDisk(int kib) {
  const std::string options = "size=" + std::to_string(kib) + "k";
  mounted_ = mount("tmpfs", dir_.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) umount2(dir_.Path().c_str(), MNT_DETACH);
}

// Needs Mounted(), as it fills whatever disk holds the directory. With 400 KiB free and `kib` 100,
// it writes 307200 bytes as 75 blocks; a remainder below 4096 stays free.
void SmallDisk::FillLeaving(int kib) {
  struct statvfs stats {};
  statvfs(dir_.Path().c_str(), &stats);
  const long long freeBytes = static_cast<long long>(stats.f_bavail) * stats.f_frsize;
  const long long fill = freeBytes - kib * 1024LL;
  if (fill <= 0) return;
  std::ofstream filler(File("filler"), std::ios::binary);
  const std::string block(4096, '\0');
  for (long long written = 0; written + 4096 <= fill; written += 4096)
    filler.write(block.data(), 4096);
}

void SmallDisk::RemoveFiller() {
  std::filesystem::remove(File("filler"));
}
