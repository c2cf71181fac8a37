#include "lib/safety_copies/safety_copies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "lib/location/database_location.h"
#include "lib/plain_sqlite/plain_sqlite.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".s3db";
constexpr std::size_t kTimeLength = std::string_view("2026-12-15T140541.123Z").size();

// Distinguishes databases of the same name: FNV-1a of the absolute path.
std::string PathTag(const std::string& database) {
  std::error_code error;
  fs::path path = fs::canonical(database, error);
  if (error) path = fs::absolute(database);
  std::uint32_t hash = 2166136261u;
  for (const unsigned char byte : path.string()) hash = (hash ^ byte) * 16777619u;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", hash);
  return tag;
}

// Copies are "<stem>-<time>-<tag>.s3db".
std::string NamePrefix(const std::string& database) {
  return fs::path(database).stem().string() + "-";
}
std::string NameSuffix(const std::string& database) {
  std::string suffix = "-";
  return suffix.append(PathTag(database)).append(kExtension);
}

std::string TimeInName(std::chrono::system_clock::time_point now) {
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const time_t seconds = milliseconds / 1000;
  tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H%M%S", &utc);
  std::snprintf(text + length, sizeof text - length, ".%03dZ", int(milliseconds % 1000));
  return text;
}

// "2026-12-15T140541.123Z" -> "2026-12-15 14:05:41.123 UTC".
std::string ReadableTime(std::string_view time) {
  std::string readable(time.substr(0, 10));
  readable.append(" ").append(time.substr(11, 2)).append(":").append(time.substr(13, 2));
  readable.append(":").append(time.substr(15, 6)).append(" UTC");
  return readable;
}

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// The newer modification time of the file and its WAL file. An empty WAL
// file holds no change: opening a WAL database, even to read it, creates one.
timespec ChangeStamp(const std::string& database, const struct stat& file) {
  timespec stamp = file.st_mtim;
  struct stat wal;
  if (stat((database + "-wal").c_str(), &wal) == 0 && wal.st_size > 0 &&
      (wal.st_mtim.tv_sec > stamp.tv_sec ||
       (wal.st_mtim.tv_sec == stamp.tv_sec && wal.st_mtim.tv_nsec > stamp.tv_nsec)))
    stamp = wal.st_mtim;
  return stamp;
}

bool HasStamp(const std::string& path, const timespec& stamp) {
  struct stat file;
  return stat(path.c_str(), &file) == 0 && file.st_mtim.tv_sec == stamp.tv_sec &&
         file.st_mtim.tv_nsec == stamp.tv_nsec;
}

// A copy being written; removed with its journal unless it was kept.
class PartialCopy {
 public:
  explicit PartialCopy(std::string path) : path_(std::move(path)) {}
  ~PartialCopy() {
    if (kept_) return;
    std::remove(path_.c_str());
    std::remove((path_ + "-journal").c_str());
  }
  PartialCopy(const PartialCopy&) = delete;
  PartialCopy& operator=(const PartialCopy&) = delete;

  const std::string& Path() const { return path_; }
  void KeepAs(const std::string& path) {
    if (std::rename(path_.c_str(), path.c_str()) != 0) throw SystemError("cannot name " + path);
    kept_ = true;
  }

 private:
  std::string path_;
  bool kept_ = false;
};

// SQLite's online backup of the whole file. Another program's write makes the
// source briefly unreadable; the copy waits up to two seconds for it.
void CopyDatabase(const std::string& database, const std::string& copy) {
  const TPlainDatabase source(database, SQLITE_OPEN_READONLY);
  const TPlainDatabase target(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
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

void RemoveCopiesBeyondTheNewest(const std::string& database) {
  const std::vector<TSafetyCopy> copies = SafetyCopiesOf(database);
  for (std::size_t index = 0; index + kKeptSafetyCopies < copies.size(); ++index)
    if (std::remove(copies[index].path.c_str()) != 0)
      throw SystemError("cannot remove the old copy " + copies[index].path);
}

}  // namespace

std::string SafetyCopyDirectory() {
  return XdgDirectory("XDG_STATE_HOME", "/.local/state") + "/ellipsoid-editor/backups";
}

std::vector<TSafetyCopy> SafetyCopiesOf(const std::string& database) {
  const std::string prefix = NamePrefix(database), suffix = NameSuffix(database);
  std::vector<TSafetyCopy> copies;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(SafetyCopyDirectory(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + kTimeLength + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
      continue;
    copies.push_back(
        {entry.path().string(), ReadableTime(std::string_view(name).substr(prefix.size()))});
  }
  std::sort(copies.begin(), copies.end(),
            [](const TSafetyCopy& a, const TSafetyCopy& b) { return a.path < b.path; });
  return copies;
}

TCopyOutcome TakeSafetyCopy(const std::string& database) {
  const auto now = std::chrono::system_clock::now();
  struct stat file;
  if (stat(database.c_str(), &file) != 0) {
    if (errno == ENOENT) return TCopyOutcome::NoDatabase;
    throw SystemError(database);
  }
  if (file.st_size == 0) return TCopyOutcome::NoDatabase;
  const timespec stamp = ChangeStamp(database, file);

  const std::vector<TSafetyCopy> copies = SafetyCopiesOf(database);
  if (!copies.empty() && HasStamp(copies.back().path, stamp)) return TCopyOutcome::Unchanged;

  const std::string directory = SafetyCopyDirectory();
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) throw std::runtime_error(directory + ": " + error.message());
  const std::string name = NamePrefix(database) + TimeInName(now) + NameSuffix(database);
  PartialCopy partial(directory + "/." + name + ".partial");
  CopyDatabase(database, partial.Path());
  const timespec times[2] = {stamp, stamp};
  if (utimensat(AT_FDCWD, partial.Path().c_str(), times, 0) != 0) throw SystemError(partial.Path());
  partial.KeepAs(directory + "/" + name);
  RemoveCopiesBeyondTheNewest(database);
  return TCopyOutcome::Taken;
}
