/*
 * Points the XDG variables of the test process itself at directories in a temporary home, so that
 * programs started later inherit them, and lists the copy directory's names split by a leading
 * dot.
 */
#include "support/user_home.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>

UserHome::UserHome() {
  setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
  setenv("XDG_DATA_HOME", File("data").c_str(), 1);
  setenv("XDG_STATE_HOME", File("state").c_str(), 1);
  std::filesystem::create_directories(File("data/ellipsoid-editor"));
  // Private, as Qt wants it: without one it warns on stderr.
  std::filesystem::create_directory(File("runtime"));
  std::filesystem::permissions(File("runtime"), std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", File("runtime").c_str(), 1);
}

namespace {

// A missing directory sets `error` and yields an empty list. Sorting is needed because directory
// order is unspecified. With `hidden` true ".lock" is kept, with false "a.db".
std::vector<std::string> NamesIn(const std::string& directory, bool hidden) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") == hidden) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> UserHome::CopyNames() const {
  return NamesIn(CopyDirectory(), false);
}

std::vector<std::string> UserHome::HiddenNames() const {
  return NamesIn(CopyDirectory(), true);
}
