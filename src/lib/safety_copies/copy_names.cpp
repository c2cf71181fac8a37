#include "lib/safety_copies/copy_names.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <filesystem>

#include "lib/location/database_location.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".s3db";
constexpr std::string_view kDamaged = "-damaged";
constexpr std::size_t kTimeLength = std::string_view("2026-12-15T140541.123Z").size();

// Copies are "<stem>-<time>-<tag>[-damaged].s3db".
std::string NamePrefix(const std::string& database) {
  return fs::path(database).stem().string() + "-";
}

// "2026-12-15T140541.123Z" -> "2026-12-15 14:05:41.123 UTC".
std::string ReadableTime(std::string_view time) {
  std::string readable(time.substr(0, 10));
  readable.append(" ").append(time.substr(11, 2)).append(":").append(time.substr(13, 2));
  readable.append(":").append(time.substr(15, 6)).append(" UTC");
  return readable;
}

bool IsTimeInName(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-ddTdddddd.dddZ";
  if (text.size() != kShape.size()) return false;
  for (std::size_t index = 0; index < text.size(); ++index)
    if (kShape[index] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[index]))
                             : text[index] != kShape[index])
      return false;
  return true;
}

}  // namespace

std::string SafetyCopyDirectory() {
  return XdgDirectory("XDG_STATE_HOME", "/.local/state") + "/ellipsoid-editor/backups";
}

std::string ResolvedPath(const std::string& path) {
  std::deque<std::string> pending;
  for (const auto& part : fs::absolute(path).relative_path()) pending.push_back(part.string());
  fs::path done = "/";
  bool missing = false;  // below a missing name nothing can be a link
  int hops = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      done = done.parent_path();  // `done` has no links in it: its parent is real
      continue;
    }
    const fs::path next = done / name;
    struct stat status;
    if (missing || lstat(next.c_str(), &status) != 0) {
      missing = true;
      done = next;
      continue;
    }
    if (!S_ISLNK(status.st_mode) || ++hops > 40) {  // 40: the kernel's limit on a loop
      done = next;
      continue;
    }
    std::error_code error;
    const fs::path target = fs::read_symlink(next, error);
    if (error) {
      done = next;
      continue;
    }
    if (target.is_absolute()) done = "/";
    std::vector<std::string> parts;
    for (const auto& part : target.relative_path()) parts.push_back(part.string());
    pending.insert(pending.begin(), parts.begin(), parts.end());
  }
  return done.string();
}

std::string CopyTag(const std::string& database) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const unsigned char byte : ResolvedPath(database)) hash = (hash ^ byte) * 16777619u;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", hash);
  return tag;
}

std::string CopyName(const std::string& database, const std::string& time, bool damaged) {
  std::string name = NamePrefix(database) + time + "-" + CopyTag(database);
  if (damaged) name += kDamaged;
  return name.append(kExtension);
}

std::string TimeInName(std::chrono::system_clock::time_point moment) {
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
  const time_t seconds = milliseconds / 1000;
  tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H%M%S", &utc);
  std::snprintf(text + length, sizeof text - length, ".%03dZ", int(milliseconds % 1000));
  return text;
}

std::vector<TSafetyCopy> SafetyCopiesOf(const std::string& database) {
  const std::string prefix = NamePrefix(database);
  // Built by appending: GCC 12 warns falsely of "-" + a string (-Wrestrict).
  std::string intact = "-";
  intact.append(CopyTag(database));
  std::string damaged = intact;
  intact.append(kExtension);
  damaged.append(kDamaged).append(kExtension);
  std::vector<TSafetyCopy> copies;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(SafetyCopyDirectory(), error)) {
    const std::string name = entry.path().filename().string();
    const bool isDamaged = name.ends_with(damaged);
    const std::string& suffix = isDamaged ? damaged : intact;
    if (name.size() != prefix.size() + kTimeLength + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
      continue;
    const std::string time = name.substr(prefix.size(), kTimeLength);
    if (!IsTimeInName(time)) continue;
    copies.push_back({entry.path().string(), time, ReadableTime(time), isDamaged});
  }
  std::sort(copies.begin(), copies.end(), [](const TSafetyCopy& a, const TSafetyCopy& b) {
    return a.time != b.time ? a.time < b.time : a.path < b.path;
  });
  return copies;
}

std::string CopyRecordPath(const std::string& database) {
  return SafetyCopyDirectory() + "/." + NamePrefix(database) + CopyTag(database) + ".last";
}

std::string PartialCopyName(const std::string& copyName) {
  return "." + copyName + ".partial";
}

bool IsLeftoverOf(const std::string& database, const std::string& fileName) {
  // ".<copy name>.partial" and SQLite's "-journal" beside it.
  std::string partial = "-";
  partial.append(CopyTag(database)).append(kExtension).append(".partial");
  return fileName.starts_with('.') && fileName.find(NamePrefix(database)) == 1 &&
         fileName.find(partial) != std::string::npos;
}
