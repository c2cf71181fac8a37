/*
 * Builds the names of safety copies and parses them back out of a directory listing. ResolvedPath
 * comes first in every name: the stem prefix and both kinds of tag derive from it, so different
 * spellings of one path lead to the same copies. CopyName joins prefix, time and tag, and
 * SafetyCopiesOf takes them apart again from the right, so a change to the layout has to be made
 * in both. The file system is consulted for links and the listing, and nothing is written.
 */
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
#include "lib/safety_copies/sha256.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".s3db";
constexpr std::string_view kDamaged = "-damaged";
// 22 characters. SafetyCopiesOf cuts the time out by this fixed width, so TimeInName must keep
// producing it.
constexpr std::size_t kTimeLength = std::string_view("2026-12-15T140541.123Z").size();
constexpr std::size_t kTagLength = 32;  // hex digits: 128 bits of SHA-256

// Copies are "<stem>-<time>-<tag>[-damaged].s3db", the stem that of the file
// the links lead to, whatever name reached it.
std::string NamePrefix(const std::string& database) {
  return fs::path(ResolvedPath(database)).stem().string() + "-";
}

// The tag of the names copies had before they carried CopyTag: eight hex
// digits of a 32-bit hash of the resolved path, which two paths can share.
std::string OlderTag(const std::string& database) {
  // These constants must stay as they are, or copies with the short tag would no longer be matched
  // to their database.
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const unsigned char byte : ResolvedPath(database)) hash = (hash ^ byte) * 16777619u;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", hash);
  return tag;
}

// "2026-12-15T140541.123Z" -> "2026-12-15 14:05:41.123 UTC".
std::string ReadableTime(std::string_view time) {
  // The fixed offsets rely on a text that has passed IsTimeInName; the last piece, six characters
  // from 15, is seconds with milliseconds, "41.123".
  std::string readable(time.substr(0, 10));
  readable.append(" ").append(time.substr(11, 2)).append(":").append(time.substr(13, 2));
  readable.append(":").append(time.substr(15, 6)).append(" UTC");
  return readable;
}

// Checks the shape alone, not the calendar: a month of 99 passes.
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
  // Names still to be walked wait in `pending`, while `done` holds the path resolved so far. A
  // link's target goes back to the front of the queue, so links inside targets are followed too.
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
    // From the 41st link on, a link is kept as an ordinary name, which ends the walk even when
    // links point at each other.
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
    // A relative target continues from the directory holding the link: with `done` at /home/a, a
    // link to ../b/x.s3db resolves to /home/b/x.s3db. An absolute target starts again at the root.
    if (target.is_absolute()) done = "/";
    std::vector<std::string> parts;
    for (const auto& part : target.relative_path()) parts.push_back(part.string());
    pending.insert(pending.begin(), parts.begin(), parts.end());
  }
  return done.string();
}

std::string CopyTag(const std::string& database) {
  return Sha256Hex(ResolvedPath(database)).substr(0, kTagLength);
}

std::string CopyName(const std::string& database, const std::string& time, bool damaged) {
  std::string name = NamePrefix(database) + time + "-" + CopyTag(database);
  if (damaged) name += kDamaged;
  return name.append(kExtension);
}

std::string TimeInName(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  // Any time the clock gives is named in the shape the list reads: before
  // 1970 too (floor, not truncation), and held to the years 0000 to 9999.
  constexpr sys_days kFirst = year(0) / January / 1, kLast = year(9999) / December / 31;
  // The upper bound is the last millisecond of 9999-12-31. Holding the year to four digits keeps
  // the text at its fixed width.
  const auto clamped =
      std::clamp(time_point_cast<milliseconds>(moment), time_point_cast<milliseconds>(kFirst),
                 time_point_cast<milliseconds>(kLast) + days(1) - milliseconds(1));
  // Flooring keeps the time of day from going negative: one millisecond before 1970 becomes
  // 1969-12-31 with 23:59:59.999 left over.
  const sys_days day = floor<days>(clamped);
  const year_month_day date(day);
  const hh_mm_ss time(clamped - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d%02d%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                int(time.minutes().count()), int(time.seconds().count()),
                int(time.subseconds().count()));
  return text;
}

std::chrono::system_clock::time_point MomentInName(const std::string& time) {
  using namespace std::chrono;
  int y = 0, hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  unsigned m = 1, d = 1;
  // The field widths split the undivided clock digits: "140541" reads as 14, 05 and 41. Fields
  // that are not reached keep the defaults set above.
  std::sscanf(time.c_str(), "%4d-%2u-%2uT%2d%2d%2d.%3dZ", &y, &m, &d, &hours, &minutes, &seconds,
              &milliseconds);
  return sys_days(year(y) / month(m) / day(d)) + std::chrono::hours(hours) +
         std::chrono::minutes(minutes) + std::chrono::seconds(seconds) +
         std::chrono::milliseconds(milliseconds);
}

std::vector<TSafetyCopy> SafetyCopiesOf(const std::string& database) {
  const std::string prefix = NamePrefix(database), tag = CopyTag(database),
                    olderTag = OlderTag(database);
  std::vector<TSafetyCopy> copies;
  std::error_code error;
  // With the error code passed, a directory that cannot be opened gives an end iterator instead of
  // an exception, and the list stays empty.
  for (const auto& entry : fs::directory_iterator(SafetyCopyDirectory(), error)) {
    const std::string fileName = entry.path().filename().string();
    std::string_view name = fileName;
    if (!name.ends_with(kExtension)) continue;
    name.remove_suffix(kExtension.size());
    // Removed before the search for the last dash, which would otherwise find the one in
    // "-damaged" instead of the one before the tag.
    const bool damaged = name.ends_with(kDamaged);
    if (damaged) name.remove_suffix(kDamaged.size());
    // "<stem>-<time>-<tag>": the tag, and the time before it.
    const std::size_t dash = name.rfind('-');
    // At least 23 characters must precede this dash, the time and the dash before it; otherwise
    // the unsigned subtraction below would wrap around.
    if (dash == std::string_view::npos || dash < kTimeLength + 1) continue;
    const std::string_view nameTag = name.substr(dash + 1);
    const std::string_view time = name.substr(dash - kTimeLength, kTimeLength);
    // The stem keeps its trailing dash so that it compares equal to the prefix. In
    // "datums-2026-12-15T140541.123Z-<tag>" the last dash is at 29, the time starts at 7 and the
    // stem is "datums-". Counting back by width lets a stem contain dashes itself.
    const std::string_view stem = name.substr(0, dash - kTimeLength);
    if (!IsTimeInName(time) || !stem.ends_with('-')) continue;
    const bool own = nameTag == tag && std::string(stem) == prefix;
    const bool older = nameTag == olderTag;  // any stem: it came from the name as spelled
    if (!own && !older) continue;
    copies.push_back(
        {entry.path().string(), std::string(time), ReadableTime(time), damaged, older});
  }
  // Fixed-width times sort as text in order of time. The path breaks ties, because the directory
  // is listed in no particular order.
  std::sort(copies.begin(), copies.end(), [](const TSafetyCopy& a, const TSafetyCopy& b) {
    return a.time != b.time ? a.time < b.time : a.path < b.path;
  });
  return copies;
}

std::string CopyRecordPath(const std::string& database) {
  // The ".last" ending keeps the record out of SafetyCopiesOf, which skips names without the copy
  // extension.
  return SafetyCopyDirectory() + "/." + NamePrefix(database) + CopyTag(database) + ".last";
}

std::string PartialCopyName(const std::string& copyName) {
  return "." + copyName + ".partial";
}

bool IsLeftoverOf(const std::string& database, const std::string& fileName) {
  // ".<copy name>.partial" and SQLite's "-journal" beside it.
  std::string partial = "-";
  partial.append(CopyTag(database)).append(kExtension).append(".partial");
  // The prefix must follow the leading dot directly, while the tag part may be followed by more
  // text, which is how the "-journal" file matches too.
  return fileName.starts_with('.') && fileName.find(NamePrefix(database)) == 1 &&
         fileName.find(partial) != std::string::npos;
}
