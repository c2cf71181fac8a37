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

// The user id to run case `c` as: 0 (this process's own) unless the case is
// unreadable and this process is root, which reads any file; then the user
// nobody (65534), who is let through `home` and every folder down to
// `settingsFolder` (mode 0755). -1, with a message, when there is no such
// user: the case is skipped.
int ReaderOf(const UnusableSettings& c, const std::string& home, const std::string& settingsFolder);
