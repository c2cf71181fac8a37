/*
 * Works out where the database file lies, reading the environment and the settings file afresh on
 * each call and creating nothing. DatabaseFilePath asks DatabaseDirectory, which takes the
 * directory from the settings text and falls back to the XDG data directory when that gives an
 * empty string. A settings file that cannot be opened reads as empty text, so it leads to the
 * default as well.
 */
#include "main/database_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr std::string_view kKey = "DatabaseDirectory";

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view WithoutEnclosingQuotes(std::string_view value) {
  // The size is checked so that a lone quote is not taken for both the opening and the closing
  // one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = getpwuid(getuid()); user != nullptr) return user->pw_dir;
  return "";
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

std::string XdgDirectory(const char* variable, const char* underHome) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  return HomeDirectory() + underHome;
}

std::string DatabaseDirectorySetting(std::string_view settingsText) {
  if (settingsText.starts_with("\xEF\xBB\xBF")) settingsText.remove_prefix(3);  // UTF-8 BOM
  std::string_view value;
  bool inGeneral = true;  // keys before the first section belong to [General]
  while (!settingsText.empty()) {
    const auto end = settingsText.find('\n');
    std::string_view line = settingsText.substr(0, end);
    // The last line may lack a line feed: end is then npos, and the whole rest is removed, which
    // ends the loop.
    settingsText.remove_prefix(end == std::string_view::npos ? settingsText.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.starts_with('[')) {
      // Without a ']' find gives npos, and npos + 1 is 0: the name compared is empty and the keys
      // below are skipped.
      inGeneral = line.substr(0, line.find(']') + 1) == "[General]";
      continue;
    }
    if (!inGeneral || !line.starts_with(kKey)) continue;
    // A longer key such as DatabaseDirectoryOld leaves a rest that begins with "Old", not '=', and
    // is passed over.
    const std::string_view rest = TrimBlanks(line.substr(kKey.size()));
    if (rest.starts_with('=')) value = WithoutEnclosingQuotes(TrimBlanks(rest.substr(1)));
  }
  return std::string(value);
}

std::string SettingsFilePath() {
  return XdgDirectory("XDG_CONFIG_HOME", "/.config") + "/ellipsoid-editor/ellipsoid-editor.conf";
}

std::string DatabaseDirectory() {
  std::string directory = DatabaseDirectorySetting(FileText(SettingsFilePath()));
  if (directory.empty())
    directory = XdgDirectory("XDG_DATA_HOME", "/.local/share") + "/ellipsoid-editor";
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

std::string DatabaseFilePath() {
  const std::string directory = DatabaseDirectory();
  // Only the root keeps its slash in DatabaseDirectory, so it is emptied here to give
  // "/datums.s3db", not "//datums.s3db".
  return (directory == "/" ? "" : directory) + "/" + kDatabaseFileName;
}
