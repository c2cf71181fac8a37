#include "lib/export/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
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

// The temporary file a signal must not leave behind: its path in a static
// buffer, since the handler may call nothing but async-signal-safe functions.
char gTemporaryPath[PATH_MAX];
volatile std::sig_atomic_t gTemporaryArmed = 0;
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void RemoveTemporaryAndEnd(int signal) {
  if (gTemporaryArmed != 0) unlink(gTemporaryPath);
  // Ends the program as the signal would have, exit status included.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void ArmSignals(const std::string& temporary) {
  if (temporary.size() >= sizeof gTemporaryPath) return;  // mkstemp made it: never so long
  std::memcpy(gTemporaryPath, temporary.c_str(), temporary.size() + 1);
  gTemporaryArmed = 1;
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndEnd;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kEndingSignals) {
    struct sigaction previous {};
    // A signal the caller ignores (nohup) stays ignored.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void DisarmSignals() {
  gTemporaryArmed = 0;
  for (int signal : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == RemoveTemporaryAndEnd)
      ::signal(signal, SIG_DFL);
  }
}

struct TFileId {
  dev_t device;
  ino_t inode;
  bool operator==(const TFileId&) const = default;
};

std::optional<TFileId> IdOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return TFileId{status.st_dev, status.st_ino};
}

std::string DirectoryOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// Whether `a` and `b` name one file: the same inode when both exist (a hard
// link, a symlink, another spelling of the path), else the same name in the
// same directory (a file not made yet, such as a -wal).
bool SameFile(const std::string& a, const std::string& b) {
  const std::optional<TFileId> idA = IdOf(a), idB = IdOf(b);
  if (idA && idB) return *idA == *idB;
  if (idA || idB) return false;
  const std::optional<TFileId> directoryA = IdOf(DirectoryOf(a));
  return directoryA && directoryA == IdOf(DirectoryOf(b)) &&
         std::filesystem::path(a).filename() == std::filesystem::path(b).filename();
}

// The file a write to `path` reaches: `path` itself, or the file its
// symlinks end in, so that a link is written through and stays a link.
std::string WrittenFile(const std::string& path) {
  struct stat link;
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) throw Failure("is a symlink that leads to no file", path);
  std::string file = resolved;
  std::free(resolved);
  return file;
}

void RefuseToReplace(const std::string& output, const std::string& protectedFile) {
  const std::string written = WrittenFile(output);
  struct stat existing;
  if (stat(written.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    throw std::runtime_error(output +
                             " is not a regular file; the export writes only regular files; "
                             "nothing written");
  for (const char* suffix : {"", "-wal", "-journal", "-shm"}) {
    const std::string file = protectedFile + suffix;
    if (SameFile(written, file))
      throw std::runtime_error(output + " is the same file as " + file +
                               ", which the export reads; nothing written");
  }
}

}  // namespace

TOutputFile::TOutputFile(const std::string& target, bool replace, const std::string& protectedFile)
    : target_(WrittenFile(target)), named_(target), protected_(protectedFile), replace_(replace) {
  RefuseToReplace(target, protectedFile);
  struct stat existing;
  if (!replace && lstat(target.c_str(), &existing) == 0)
    throw std::runtime_error(target + " exists; --force replaces it");
  const std::filesystem::path path(target_);
  const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + name.
  std::string hidden = ".";
  hidden += path.filename().string();
  hidden += ".XXXXXX";
  std::string pattern = (directory / hidden).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // No ending signal between the file's making and the handler that removes it.
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  const int fd = mkstemp(name.data());
  if (fd >= 0) ArmSignals(name.data());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) throw Failure("cannot create a file beside it", target);
  temporary_ = name.data();
  const bool modeSet = fchmod(fd, NewFileMode()) == 0;
  close(fd);
  if (!modeSet) {
    DisarmSignals();
    unlink(temporary_.c_str());
    throw Failure("cannot set the permissions of", temporary_);
  }
}

TOutputFile::~TOutputFile() {
  if (!committed_) unlink(temporary_.c_str());
  DisarmSignals();
}

void TOutputFile::Commit() {
  SyncPath(temporary_, O_RDONLY);
  // Again just before the move: the output may have changed since.
  RefuseToReplace(named_, protected_);
  if (replace_) {
    if (rename(temporary_.c_str(), target_.c_str()) != 0) throw Failure("cannot write", target_);
    DisarmSignals();
  } else {
    // link() fails when the target exists: a file made meanwhile stays.
    if (link(temporary_.c_str(), target_.c_str()) != 0) {
      if (errno == EEXIST) throw std::runtime_error(target_ + " exists; --force replaces it");
      throw Failure("cannot write", target_);
    }
    DisarmSignals();
    unlink(temporary_.c_str());
  }
  committed_ = true;
  const std::filesystem::path parent = std::filesystem::path(target_).parent_path();
  SyncPath(parent.empty() ? "." : parent.string(), O_RDONLY | O_DIRECTORY);
}
