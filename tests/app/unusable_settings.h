// Settings files the editor cannot use, left as a careless user leaves them,
// with the message each must give. The editor's start and the path printer
// both go through this table.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct UnusableSettings {
  std::string name;
  // Puts the case at `path`, the settings file's path; its folder exists.
  std::function<void(const std::string& path)> make;
  std::string reason;  // the message without the file's name; see Message
  // Only a user other than root is refused the file.
  bool unreadable = false;

  // The whole message for the settings file at `path`.
  std::string Message(const std::string& path) const;
};

std::vector<UnusableSettings> UnusableSettingsCases();

// The user whom root's tests run the unreadable case as: root reads any file.
inline constexpr unsigned kNobody = 65534;
// Lets `nobody` reach the settings file's folder: `home` and every folder
// down to it get mode 0755.
void OpenFoldersTo(const std::string& home, const std::string& settingsFolder);
