/*
 * Builds a table of settings files that are refused, where an entry pairs a function that creates
 * the bad state on disk with the reason expected in the error. A caller clears the path, runs make
 * on it, asks ReaderOf which user has to do the reading and compares the output with Message.
 * ReaderOf comes after make and changes the modes of folders only, so the file stays as make left
 * it.
 */
#include "gui/app/unusable_settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

void WriteSettings(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

constexpr const char* kNotAbsolute =
    "; the directory must be given as an absolute path, beginning with \"/\"";

UnusableSettings Relative(const std::string& value) {
  return {
      "relative " + value,
      [value](const std::string& path) {
        WriteSettings(path, "[General]\nDatabaseDirectory=" + value + "\n");
      },
      "sets DatabaseDirectory to \"" + value + "\", which is not an absolute path" + kNotAbsolute};
}

}  // namespace

// A reason that begins with "sets " is a predicate whose subject is the file, so it follows the
// path without a colon. Other reasons explain a failed read.
std::string UnusableSettings::Message(const std::string& path) const {
  if (reason.starts_with("sets ")) return "The settings file \"" + path + "\" " + reason;
  return "Cannot read the settings file \"" + path + "\": " + reason;
}

std::vector<UnusableSettings> UnusableSettingsCases() {
  return {
      {"unreadable",
       [](const std::string& path) {
         WriteSettings(path, "[General]\nDatabaseDirectory=/srv/geodesy\n");
         chmod(path.c_str(), 0);
       },
       "Permission denied", true},
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
       "it is a directory, not a file"},
      {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0644); },
       "it is a named pipe (FIFO), not a file"},
      {"a device",
       [](const std::string& path) { std::filesystem::create_symlink("/dev/null", path); },
       "it is a device, not a file"},
      {"a link to a missing file",
       [](const std::string& path) { std::filesystem::create_symlink(path + ".gone", path); },
       "it is a symbolic link to a missing file"},
      {"a NUL in the value",
       [](const std::string& path) {
         // The array's size counts the NUL inside the value and the closing one, and the 1 taken
         // off drops just the closing one. A string built from kText alone would end at
         // "/srv/geo", a plain absolute path.
         constexpr char kText[] = "[General]\nDatabaseDirectory=/srv/geo\0desy\n";
         WriteSettings(path, std::string(kText, sizeof kText - 1));
       },
       std::string("sets DatabaseDirectory to a value containing a NUL byte") + kNotAbsolute},
      Relative("geodesy"),
      Relative("~/geo"),
      Relative("$HOME/geo"),
  };
}

int ReaderOf(const UnusableSettings& c, const std::string& home,
             const std::string& settingsFolder) {
  constexpr int kNobody = 65534;
  if (!c.unreadable || geteuid() != 0) return 0;
  if (getpwuid(kNobody) == nullptr) {
    std::cout << "[  SKIPPED ] " << c.name << ": root reads any file, and there is no user "
              << kNobody << " to run the check as\n";
    return -1;
  }
  // Reaching a file takes search permission on the folders above it, so the loop climbs from the
  // settings folder to home: with home /t it opens /t/config/ellipsoid-editor, /t/config and /t.
  // The root is its own parent, which ends the climb if home is never met.
  for (std::filesystem::path folder = settingsFolder;; folder = folder.parent_path()) {
    chmod(folder.c_str(), 0755);
    if (folder == home || folder == folder.parent_path()) break;
  }
  return kNobody;
}
