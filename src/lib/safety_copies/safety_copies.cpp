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
  // Gives the copy the database's permission bits and the name `path`,
  // unless a file of that name exists: then false, and nothing is replaced.
  bool KeepAs(const std::string& path) {
    if (chmod(path_.c_str(), mode_) != 0) throw SystemError(path_);
    if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return false;
      // A file system without that rename: a link, which never replaces either.
      if (errno != EINVAL && errno != ENOSYS) throw SystemError("cannot name " + path);
      if (link(path_.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) return false;
        throw SystemError("cannot name " + path);
      }
      std::remove(path_.c_str());
    }
    kept_ = true;
    return true;
  }

 private:
  std::string path_;
  mode_t mode_;
  bool kept_ = false;
};

// The errors that are the copy's own (its directory's disk, its permissions)
// rather than the database's.
bool IsCopysError(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_FULL || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY ||
         code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC || code == SQLITE_IOERR_TRUNCATE;
}

// One of the caller's connection's files, read through SQLite's own handle
// (xRead never opens or closes a descriptor); missing when SQLite has none
// open (the WAL of a database in rollback mode).
class TSqliteFileSource : public TStampSource {
 public:
  TSqliteFileSource(sqlite3* db, int pointerOperation) {
    if (sqlite3_file_control(db, "main", pointerOperation, &file_) != SQLITE_OK ||
        file_ == nullptr || file_->pMethods == nullptr)
      file_ = nullptr;
  }
  bool Read(unsigned char* bytes, std::size_t size, std::int64_t offset) const override {
    return file_ != nullptr && file_->pMethods->xRead(file_, bytes, int(size), offset) == SQLITE_OK;
  }
  std::int64_t Size() const override {
    sqlite3_int64 size = 0;
    return file_ != nullptr && file_->pMethods->xFileSize(file_, &size) == SQLITE_OK ? size : 0;
  }

 private:
  sqlite3_file* file_ = nullptr;
};

std::runtime_error CopysError(const std::string& directory, const std::string& text) {
  return std::runtime_error(directory + ": the copy cannot be written: " + text);
}

// SQLite's online backup of the whole file from `source`. Another program's
// write makes the source briefly unreadable; the copy waits up to two seconds
// for it.
void Backup(const TPlainDatabase& source, const TPlainDatabase& target,
            const std::string& directory) {
  sqlite3_backup* backup = sqlite3_backup_init(target.Handle(), "main", source.Handle(), "main");
  if (backup == nullptr) throw CopysError(directory, sqlite3_errmsg(target.Handle()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int result;
  while ((result = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || result == SQLITE_LOCKED) {
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const int finished = sqlite3_backup_finish(backup);
  if (result == SQLITE_DONE) return;
  const int code = finished != SQLITE_OK ? finished : result;
  if (IsCopysError(code)) throw CopysError(directory, sqlite3_errstr(code));
  throw TSqliteError(source.Path(), sqlite3_errstr(code), code);
}

// The main file's bytes as they are, through SQLite's handle: in rollback
// mode, under the caller's write lock and before its first write, they are
// the last committed state, and nobody else can change them.
void CopyBytes(const TStampSource& main, const std::string& copy, const std::string& directory) {
  const int fd = open(copy.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw CopysError(directory, std::strerror(errno));
  std::vector<unsigned char> chunk(1 << 16);
  const std::int64_t size = main.Size();
  bool written = true;
  for (std::int64_t offset = 0; written && offset < size; offset += std::int64_t(chunk.size())) {
    const std::size_t length = std::size_t(std::min<std::int64_t>(size - offset, chunk.size()));
    if (!main.Read(chunk.data(), length, offset)) {
      close(fd);
      throw std::runtime_error("the database cannot be read whole");
    }
    written = pwrite(fd, chunk.data(), length, offset) == ssize_t(length);
  }
  const int error = errno;
  written = written && fsync(fd) == 0;
  close(fd);
  if (!written) throw CopysError(directory, std::strerror(error != 0 ? error : errno));
}

// A copy of what `held` sees. Outside a transaction, SQLite's backup from
// `held` itself. Inside the caller's write transaction SQLite's backup cannot
// read from the writing connection: in rollback mode the file's bytes are
// copied through `held`'s own handle; in WAL mode, where the caller's write
// lock leaves readers be, a second connection of SQLite's own reads the same
// last commit (SQLite keeps the descriptors of a file open while any of its
// connections in the process holds a lock on it, so its closing drops none).
void CopyDatabase(const TPlainDatabase& held, const TStampSource& main, bool walMode,
                  const std::string& copy, const std::string& directory) {
  if (sqlite3_txn_state(held.Handle(), "main") != SQLITE_TXN_WRITE) {
    Backup(held, TPlainDatabase(copy, SQLITE_OPEN_READWRITE), directory);
  } else if (walMode) {
    const TPlainDatabase reader(sqlite3_db_filename(held.Handle(), "main"), SQLITE_OPEN_READONLY);
    Backup(reader, TPlainDatabase(copy, SQLITE_OPEN_READWRITE), directory);
  } else {
    CopyBytes(main, copy, directory);
  }
  // A copy of a WAL database is one too; in rollback mode, reading it later
  // (listing, restoring) leaves no -wal and -shm files beside it.
  try {
    TPlainDatabase(copy, SQLITE_OPEN_READWRITE).Exec("PRAGMA journal_mode=DELETE");
  } catch (const TSqliteError& error) {
    throw CopysError(directory, error.Text());
  }
}

// The first finding of SQLite's quick check on the copy (which holds the
// database's pages as they are); empty when it passes.
std::string QuickCheckFinding(const std::string& copy) {
  const TPlainDatabase database(copy, TPlainDatabase::TUnchangingFile{});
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

// Keeps the newest intact and the newest damaged copies dated up to `horizon`,
// `taken` (of its kind) among them whatever its date. Copies under older
// names are left alone: they may be another database's.
void RemoveCopiesRetentionLetsGo(const std::string& database, const std::string& horizon,
                                 const std::string& taken, bool takenDamaged) {
  std::vector<TSafetyCopy> copies = SafetyCopiesOf(database);
  std::erase_if(copies, [&](const TSafetyCopy& copy) {
    return copy.olderName || copy.time > horizon || fs::path(copy.path).filename() == taken;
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

TCopyResult TakeSafetyCopy(const TPlainDatabase& held) {
  sqlite3* db = held.Handle();
  const int transaction = sqlite3_txn_state(db, "main");
  if (transaction == SQLITE_TXN_READ)
    throw std::logic_error("a safety copy is taken outside a transaction or in a write one");
  // A first read opens the WAL file of a database in WAL mode; outside a
  // transaction, the stamp is read before the copy's own read begins, so the
  // copy holds at least what the stamp says (a later commit only makes the
  // next start take another copy).
  // A file another program is writing is waited for by the copy itself.
  if (transaction == SQLITE_TXN_NONE)
    sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
  const std::string& database = held.Path();
  struct stat file;
  if (stat(sqlite3_db_filename(db, "main"), &file) != 0) throw SystemError(database);
  if (file.st_size == 0) return {TCopyOutcome::NoDatabase, "", {}};
  const TSqliteFileSource main(db, SQLITE_FCNTL_FILE_POINTER);
  const std::string stamp =
      ChangeStamp(file, main, TSqliteFileSource(db, SQLITE_FCNTL_JOURNAL_POINTER));
  unsigned char format = 0;  // the header's write version: 2 in WAL mode
  main.Read(&format, 1, 18);

  const std::string directory = SafetyCopyDirectory();
  CreatePrivateDirectories(directory);
  const TDirectoryLock lock(directory);
  RemoveLeftovers(database, directory);
  // Taken under the lock: the copies are named in the order they are taken.
  auto moment = std::chrono::system_clock::now();
  // Dated in the future means more than a minute ahead: a name moved on past
  // a clock that repeated is a few milliseconds ahead, and counts.
  const std::string horizon = TimeInName(moment + std::chrono::minutes(1));
  TCopyResult result{TCopyOutcome::Unchanged, "", {}};

  // Reported once each; none counts, and none is removed.
  TCopyRecord record = ReadCopyRecord(database);
  std::set<std::string> future;
  std::string latest;  // the time of the newest copy not dated in the future
  for (const TSafetyCopy& copy : SafetyCopiesOf(database)) {
    if (copy.time <= horizon) {
      if (!copy.olderName) latest = std::max(latest, copy.time);
      continue;
    }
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

  struct stat last;
  if (!record.copyName.empty() && record.stamp == stamp &&
      stat((directory + "/" + record.copyName).c_str(), &last) == 0) {
    result.copyPath = directory + "/" + record.copyName;
    if (newlyReported) WriteCopyRecord(database, record);
    return result;
  }

  TPartialCopy partial(
      directory + "/" + PartialCopyName(CopyName(database, TimeInName(moment), false)),
      file.st_mode & 0777);
  CopyDatabase(held, main, format == 2, partial.Path(), directory);
  const std::string finding = QuickCheckFinding(partial.Path());
  // A clock that stands still or went back by less than the horizon: the
  // copy is named after the newest, so that the names keep the order taken.
  if (!latest.empty() && TimeInName(moment) <= latest)
    moment = MomentInName(latest) + std::chrono::milliseconds(1);
  std::string kept = CopyName(database, TimeInName(moment), !finding.empty());
  // A clock that repeats (or stands still) moves the time in the name on.
  for (int tries = 0; !partial.KeepAs(directory + "/" + kept); ++tries) {
    if (tries == 1000) throw std::runtime_error(directory + ": no free name for the copy");
    moment += std::chrono::milliseconds(1);
    kept = CopyName(database, TimeInName(moment), !finding.empty());
  }
  result.outcome = TCopyOutcome::Taken;
  result.copyPath = directory + "/" + kept;
  if (!finding.empty())
    result.notes.push_back(database + " fails SQLite's quick check (" + finding +
                           "): its copy is kept as damaged, apart from the intact ones");
  // Retention runs whatever becomes of the record, so that a record that
  // cannot be written never piles up copies.
  try {
    RemoveCopiesRetentionLetsGo(database, horizon, kept, !finding.empty());
  } catch (const std::exception& error) {
    result.notes.push_back(std::string("the copy ") + result.copyPath + " was taken, but " +
                           error.what());
  }
  record.copyName = kept;
  record.stamp = stamp;
  try {
    WriteCopyRecord(database, record);
  } catch (const std::exception& error) {
    result.notes.push_back("the copy " + result.copyPath +
                           " was taken, but its record could not be written (" + error.what() +
                           "), so the next start takes another copy");
  }
  return result;
}
