/*
 * Works out where the database file is, from the settings file and the environment.
 * DatabaseFilePath asks DatabaseDirectory, which reads the settings text, takes the configured
 * directory from it and checks it, or falls back on the XDG data directory when none is set.
 * Having no settings file is normal, but one that is there and cannot be read throws
 * ESettingsError, so that the default is not quietly used in place of the user's choice. Nothing
 * is cached: each call reads the file and the environment again.
 */
#include "lib/location/database_location.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::string_view kKey = "DatabaseDirectory";

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Quotes go only as a pair. The size test keeps a lone quote from counting as both its own
// beginning and end.
std::string_view WithoutEnclosingQuotes(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = getpwuid(getuid()); user != nullptr) return user->pw_dir;
  return "";
}

[[noreturn]] void ThrowUnreadable(const std::string& path, const std::string& reason) {
  throw ESettingsError("Cannot read the settings file \"" + path + "\": " + reason);
}

// Why a file of mode `mode` is no settings file; empty for a regular file.
std::string NotARegularFile(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "it is a directory, not a file";
  if (S_ISFIFO(mode)) return "it is a named pipe (FIFO), not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

// The text of the settings file; empty when there is none. The file's type
// is checked before it is opened, and it is opened non-blocking, so that a
// FIFO put in its place cannot hold up the start.
std::string SettingsFileText(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    // Saved because the lstat below may overwrite errno before it is reported.
    const int error = errno;
    struct stat link {};
    // stat follows links and lstat does not: when only stat finds nothing, a link is there but its
    // target is gone. That is an error, not the absence of settings.
    if (error == ENOENT && lstat(path.c_str(), &link) == 0)
      ThrowUnreadable(path, "it is a symbolic link to a missing file");
    if (error == ENOENT) return "";
    ThrowUnreadable(path, std::strerror(error));
  }
  if (const std::string reason = NotARegularFile(status.st_mode); !reason.empty())
    ThrowUnreadable(path, reason);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) ThrowUnreadable(path, std::strerror(errno));
  std::string text;
  std::string reason;
  // Asks the open descriptor, not the path, so the answer is about the very file that will be
  // read.
  if (fstat(fd, &status) != 0) {
    reason = std::strerror(errno);
  } else {
    reason = NotARegularFile(status.st_mode);  // replaced since the check
  }
  char buffer[4096];
  // Skipped when the check above gave a reason. A read interrupted by a signal (EINTR) leaves
  // `reason` empty and is tried again.
  while (reason.empty()) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      reason = std::strerror(errno);
    }
  }
  // Closed before the throw below, so that a failed read does not leave the descriptor open.
  close(fd);
  if (!reason.empty()) ThrowUnreadable(path, reason);
  return text;
}

// A configured directory must name one place whatever the working directory
// and shell: an absolute path. "~" and "$HOME" are not expanded.
void CheckConfiguredDirectory(const std::string& path, const std::string& directory) {
  const std::string setting = "The settings file \"" + path + "\" sets DatabaseDirectory to ";
  const std::string rule =
      "; the directory must be given as an absolute path, beginning with \"/\"";
  // As a C string the path would end at the NUL and name another directory.
  if (directory.find('\0') != std::string::npos)
    throw ESettingsError(setting + "a value containing a NUL byte" + rule);
  // front() needs a value that is not empty; DatabaseDirectory calls this only with one.
  if (directory.front() != '/')
    throw ESettingsError(setting + "\"" + directory + "\", which is not an absolute path" + rule);
}

}  // namespace

// A relative value is ignored like an unset one, as the XDG specification asks:
// XDG_CONFIG_HOME=conf gives the directory under home.
std::string XdgDirectory(const char* variable, const char* underHome) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  return HomeDirectory() + underHome;
}

// Returns the last value set in [General], or an empty string when there is none. A later line
// replaces an earlier one even with an empty value, which brings back the default directory.
std::string DatabaseDirectorySetting(std::string_view settingsText) {
  if (settingsText.starts_with("\xEF\xBB\xBF")) settingsText.remove_prefix(3);  // UTF-8 BOM
  std::string_view value;
  bool inGeneral = true;  // keys before the first section belong to [General]
  while (!settingsText.empty()) {
    const auto end = settingsText.find('\n');
    std::string_view line = settingsText.substr(0, end);
    settingsText.remove_prefix(end == std::string_view::npos ? settingsText.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.starts_with('[')) {
      // Without a "]", find gives npos, and npos + 1 wraps to 0: the name is then empty and the
      // section is not [General]. Text after the "]" is ignored.
      inGeneral = line.substr(0, line.find(']') + 1) == "[General]";
      continue;
    }
    if (!inGeneral || !line.starts_with(kKey)) continue;
    const std::string_view rest = TrimBlanks(line.substr(kKey.size()));
    // The "=" must follow the key, blanks aside, so a longer key such as DatabaseDirectoryOld=/x
    // is passed over.
    if (rest.starts_with('=')) value = WithoutEnclosingQuotes(TrimBlanks(rest.substr(1)));
  }
  return std::string(value);
}

std::string SettingsFilePath() {
  return XdgDirectory("XDG_CONFIG_HOME", "/.config") + "/ellipsoid-editor/ellipsoid-editor.conf";
}

// Trailing slashes are dropped, so "/srv/geo//" becomes "/srv/geo", but the root stays "/".
std::string DatabaseDirectory() {
  const std::string settings = SettingsFilePath();
  std::string directory = DatabaseDirectorySetting(SettingsFileText(settings));
  if (directory.empty()) {
    directory = XdgDirectory("XDG_DATA_HOME", "/.local/share") + "/ellipsoid-editor";
  } else {
    CheckConfiguredDirectory(settings, directory);
  }
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

std::string DatabaseFilePath() {
  const std::string directory = DatabaseDirectory();
  // The root is the one directory that still ends in a slash; emptying it avoids a path that
  // begins with "//".
  return (directory == "/" ? "" : directory) + "/" + kDatabaseFileName;
}
