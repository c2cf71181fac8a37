#include "lib/open/private_settings.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "lib/location/database_location.h"

namespace fs = std::filesystem;

namespace {

// A fresh private (0700) directory in the first of $XDG_RUNTIME_DIR, $TMPDIR
// and /tmp that takes one: after su, XDG_RUNTIME_DIR still names the first
// user's directory, which the second cannot write.
std::string PrivateDirectory() {
  std::string firstError;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* temporary = std::getenv("TMPDIR");
  for (const char* base : {runtime, temporary, "/tmp"}) {
    if (base == nullptr || base[0] != '/') continue;
    std::string pattern = std::string(base) + "/ellipsoid-editor-open.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) return pattern;
    if (firstError.empty()) firstError = pattern + ": " + std::strerror(errno);
  }
  throw std::runtime_error(firstError);
}

}  // namespace

std::string DatabaseNamedBy(const std::string& argument) {
  std::error_code error;
  const fs::file_status status = fs::status(argument, error);
  if (!fs::exists(status)) throw std::runtime_error(argument + ": no such directory");
  if (fs::is_directory(status)) {
    const fs::path database = fs::canonical(argument) / kDatabaseFileName;
    if (!fs::is_regular_file(database, error))
      throw std::runtime_error("no " + std::string(kDatabaseFileName) + " in " + argument);
    return database.string();
  }
  const fs::path file = fs::absolute(argument);
  if (file.filename() != kDatabaseFileName)
    throw std::runtime_error(argument + " is not named " + kDatabaseFileName +
                             ": the editor opens a directory's " + kDatabaseFileName);
  // The directory the user named, not the one a link in the file's place
  // leads to: the editor opens the link, and SQLite follows it.
  return (fs::canonical(file.parent_path()) / kDatabaseFileName).string();
}

TPrivateSettings::TPrivateSettings(const std::string& databaseDirectory) {
  if (databaseDirectory.find_first_of("\r\n") != std::string::npos)
    throw std::runtime_error("a directory whose name holds a line break cannot be a setting");
  path_ = PrivateDirectory();
  try {
    Fill(databaseDirectory);
  } catch (...) {
    std::error_code error;
    fs::remove_all(path_, error);
    throw;
  }
}

void TPrivateSettings::Fill(const std::string& databaseDirectory) const {
  std::error_code error;
  const fs::path userSettings = XdgDirectory("XDG_CONFIG_HOME", "/.config");
  for (const auto& entry : fs::directory_iterator(userSettings, error))
    if (entry.path().filename() != "ellipsoid-editor")
      fs::create_symlink(entry.path(), fs::path(path_) / entry.path().filename(), error);

  fs::create_directory(path_ + "/ellipsoid-editor");
  std::ofstream settings(path_ + "/ellipsoid-editor/ellipsoid-editor.conf");
  // Quoted, so that blanks at either end of the name stay part of it.
  settings << "[General]\nDatabaseDirectory=\"" << databaseDirectory << "\"\n";
  if (!settings.flush()) throw std::runtime_error(path_ + ": the settings cannot be written");
}

TPrivateSettings::~TPrivateSettings() {
  std::error_code error;
  fs::remove_all(path_, error);
}
