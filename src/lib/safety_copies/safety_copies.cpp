#include "lib/safety_copies/safety_copies.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "lib/plain_sqlite/plain_sqlite.h"
#include "lib/safety_copies/change_stamp.h"

namespace fs = std::filesystem;

namespace {

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Creates the missing directories of `path` private (0700), as the XDG base
// directory rules ask.
void CreatePrivateDirectories(const fs::path& path) {
  fs::path built;
  for (const auto& part : path) {
    built /= part;
    if (mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) throw SystemError(path.string());
  }
  if (!fs::is_directory(path)) throw std::runtime_error(path.string() + ": not a directory");
}

// One program copies into the directory at a time: a second launch waits for
// the first, then finds the file copied. The lock goes with the process,
// however it ends.
class TDirectoryLock {
 public:
  explicit TDirectoryLock(const std::string& directory) {
    const std::string path = directory + "/.lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw SystemError(path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) {
        close(fd_);
        throw std::runtime_error(directory + ": another program has been copying into it for " +
                                 "a minute");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~TDirectoryLock() { close(fd_); }
  TDirectoryLock(const TDirectoryLock&) = delete;
  TDirectoryLock& operator=(const TDirectoryLock&) = delete;

 private:
  int fd_;
};

// Under the lock nothing else is copying: what a copy of this database left
// is the leftover of a run that was interrupted (killed, the machine off).
void RemoveLeftovers(const std::string& database, const std::string& directory) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error))
    if (IsLeftoverOf(database, entry.path().filename().string())) fs::remove(entry.path(), error);
}

// A copy being written; removed with its journal unless it was kept.
class TPartialCopy {
 public:
  // Created private; `mode` is what the finished copy gets.
  TPartialCopy(std::string path, mode_t mode) : path_(std::move(path)), mode_(mode) {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw SystemError(path_);
    close(fd);
  }
  ~TPartialCopy() {
    if (kept_) return;
    std::remove(path_.c_str());
    std::remove((path_ + "-journal").c_str());
  }
  TPartialCopy(const TPartialCopy&) = delete;
  TPartialCopy& operator=(const TPartialCopy&) = delete;

  const std::string& Path() const { return path_; }
  // Gives the copy the database's permission bits and its name.
  void KeepAs(const std::string& path) {
    if (chmod(path_.c_str(), mode_) != 0) throw SystemError(path_);
    if (std::rename(path_.c_str(), path.c_str()) != 0) throw SystemError("cannot name " + path);
    kept_ = true;
  }

 private:
  std::string path_;
  mode_t mode_;
  bool kept_ = false;
};

// SQLite's online backup of the whole file. Another program's write makes the
// source briefly unreadable; the copy waits up to two seconds for it, here
// alone (the source's connection waits for nobody).
void CopyDatabase(const std::string& database, const std::string& copy) {
  const TPlainDatabase source(database, SQLITE_OPEN_READONLY, 0);
  const TPlainDatabase target(copy, SQLITE_OPEN_READWRITE);
  sqlite3_backup* backup = sqlite3_backup_init(target.Handle(), "main", source.Handle(), "main");
  if (backup == nullptr) target.Fail();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int result;
  while ((result = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || result == SQLITE_LOCKED) {
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const int finished = sqlite3_backup_finish(backup);
  if (result != SQLITE_DONE)
    throw std::runtime_error(database + ": " +
                             sqlite3_errstr(finished != SQLITE_OK ? finished : result));
  // A copy of a WAL database is one too; in rollback mode, reading it later
  // (listing, restoring) leaves no -wal and -shm files beside it.
  target.Exec("PRAGMA journal_mode=DELETE");
}

// The first finding of SQLite's quick check on the copy (which holds the
// database's pages as they are); empty when it passes.
std::string QuickCheckFinding(const std::string& copy) {
  const TPlainDatabase database(copy, SQLITE_OPEN_READONLY);
  try {
    TPlainStatement check(database, "PRAGMA quick_check(1)");
    if (!check.Step()) return "no answer";
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.Handle(), 0));
    std::string finding = text != nullptr ? text : "";
    std::replace(finding.begin(), finding.end(), '\n', ' ');  // one line on stderr
    return finding == "ok" ? "" : finding;
  } catch (const TSqliteError& error) {
    return error.Text();
  }
}

void Remove(const TSafetyCopy& copy) {
  if (std::remove(copy.path.c_str()) != 0)
    throw SystemError("cannot remove the old copy " + copy.path);
}

// Keeps the newest intact and the newest damaged copies dated up to `now`,
// `taken` (of its kind) among them whatever its date.
void RemoveCopiesRetentionLetsGo(const std::string& database, const std::string& now,
                                 const std::string& taken, bool takenDamaged) {
  std::vector<TSafetyCopy> copies = SafetyCopiesOf(database);
  std::erase_if(copies, [&](const TSafetyCopy& copy) {
    return copy.time > now || fs::path(copy.path).filename() == taken;
  });
  for (const bool damaged : {false, true}) {
    std::vector<TSafetyCopy> kind;
    std::copy_if(copies.begin(), copies.end(), std::back_inserter(kind),
                 [&](const TSafetyCopy& copy) { return copy.damaged == damaged; });
    const std::size_t room = kKeptSafetyCopies - (damaged == takenDamaged ? 1 : 0);
    for (std::size_t index = 0; index + room < kind.size(); ++index) Remove(kind[index]);
  }
}

}  // namespace

TCopyResult TakeSafetyCopy(const std::string& database) {
  const std::string now = TimeInName(std::chrono::system_clock::now());
  struct stat file;
  if (stat(database.c_str(), &file) != 0) {
    if (errno == ENOENT) return {TCopyOutcome::NoDatabase, {}};
    throw SystemError(database);
  }
  if (file.st_size == 0) return {TCopyOutcome::NoDatabase, {}};

  const std::string directory = SafetyCopyDirectory();
  CreatePrivateDirectories(directory);
  const TDirectoryLock lock(directory);
  RemoveLeftovers(database, directory);
  TCopyResult result{TCopyOutcome::Unchanged, {}};

  // Reported once each; none counts, and none is removed.
  TCopyRecord record = ReadCopyRecord(database);
  std::set<std::string> future;
  for (const TSafetyCopy& copy : SafetyCopiesOf(database)) {
    if (copy.time <= now) continue;
    const std::string name = fs::path(copy.path).filename().string();
    future.insert(name);
    if (!record.reportedFuture.contains(name))
      result.notes.push_back(copy.path + " is dated " + copy.takenAt +
                             ", in the future: the clock was ahead when it was taken, or is " +
                             "behind now. It is kept, and not counted among the newest " +
                             std::to_string(kKeptSafetyCopies));
  }
  const bool newlyReported = future != record.reportedFuture;
  record.reportedFuture = future;

  const std::string stamp = ChangeStamp(database);  // before SQLite opens the file
  struct stat last;
  if (!record.copyName.empty() && record.stamp == stamp &&
      stat((directory + "/" + record.copyName).c_str(), &last) == 0) {
    if (newlyReported) WriteCopyRecord(database, record);
    return result;
  }

  const std::string name = CopyName(database, now, false);
  TPartialCopy partial(directory + "/" + PartialCopyName(name), file.st_mode & 0777);
  CopyDatabase(database, partial.Path());
  const std::string finding = QuickCheckFinding(partial.Path());
  const std::string kept = finding.empty() ? name : CopyName(database, now, true);
  partial.KeepAs(directory + "/" + kept);
  if (!finding.empty())
    result.notes.push_back(database + " fails SQLite's quick check (" + finding +
                           "): its copy is kept as damaged, apart from the intact ones");
  record.copyName = kept;
  record.stamp = stamp;
  WriteCopyRecord(database, record);
  result.outcome = TCopyOutcome::Taken;
  RemoveCopiesRetentionLetsGo(database, now, kept, !finding.empty());
  return result;
}
