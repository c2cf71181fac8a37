#include "lib/export/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

std::runtime_error Failure(const std::string& what, const std::string& path) {
  return std::runtime_error(path + ": " + what + ": " + std::strerror(errno));
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void SyncPath(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw Failure("cannot open", path);
  const bool synced = fsync(fd) == 0;
  close(fd);
  if (!synced) throw Failure("cannot write to disk", path);
}

}  // namespace

TOutputFile::TOutputFile(const std::string& target, bool replace)
    : target_(target), replace_(replace) {
  struct stat existing;
  if (!replace && lstat(target.c_str(), &existing) == 0)
    throw std::runtime_error(target + " exists; --force replaces it");
  const std::filesystem::path path(target);
  const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + name.
  std::string hidden = ".";
  hidden += path.filename().string();
  hidden += ".XXXXXX";
  std::string pattern = (directory / hidden).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw Failure("cannot create a file beside it", target);
  temporary_ = name.data();
  const bool modeSet = fchmod(fd, NewFileMode()) == 0;
  close(fd);
  if (!modeSet) {
    unlink(temporary_.c_str());
    throw Failure("cannot set the permissions of", temporary_);
  }
}

TOutputFile::~TOutputFile() {
  if (!committed_) unlink(temporary_.c_str());
}

void TOutputFile::Commit() {
  SyncPath(temporary_, O_RDONLY);
  if (replace_) {
    if (rename(temporary_.c_str(), target_.c_str()) != 0) throw Failure("cannot write", target_);
  } else {
    // link() fails when the target exists: a file made meanwhile stays.
    if (link(temporary_.c_str(), target_.c_str()) != 0) {
      if (errno == EEXIST) throw std::runtime_error(target_ + " exists; --force replaces it");
      throw Failure("cannot write", target_);
    }
    unlink(temporary_.c_str());
  }
  committed_ = true;
  const std::filesystem::path parent = std::filesystem::path(target_).parent_path();
  SyncPath(parent.empty() ? "." : parent.string(), O_RDONLY | O_DIRECTORY);
}
