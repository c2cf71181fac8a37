#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The database file is "datums.s3db" in the directory named by the key
// DatabaseDirectory of $XDG_CONFIG_HOME/ellipsoid-editor/ellipsoid-editor.conf;
// without that key, in $XDG_DATA_HOME/ellipsoid-editor. This is the program's
// only setting. The editor and ellipsoid-editor-database-path both take the
// path from here, so what the tools print is what the editor opens.
inline constexpr const char* kDatabaseFileName = "datums.s3db";

// The value of DatabaseDirectory in the text of the settings file: from the
// last "DatabaseDirectory=" line in the [General] section or before any
// section, everything after the '=' with the blanks around it trimmed and one
// pair of enclosing double quotes removed. There are no escapes: the value is
// the directory exactly as its name is spelled. Empty when the key is missing.
std::string DatabaseDirectorySetting(std::string_view settingsText);

// A settings file that is there but cannot be used: one that cannot be read,
// something other than a regular file in its place, or a DatabaseDirectory
// that is not an absolute path. what() names the file and the reason. The
// default directory is never used in its place: the user configured another.
class ESettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An XDG base directory: `variable` when it holds an absolute path (the base
// directory rules ignore relative ones), else $HOME followed by `underHome`
// ("/.config").
std::string XdgDirectory(const char* variable, const char* underHome);

// $XDG_CONFIG_HOME/ellipsoid-editor/ellipsoid-editor.conf.
std::string SettingsFilePath();
// The configured directory, or the default one when there is no settings
// file, no key or an empty value; without trailing slashes. Throws
// ESettingsError otherwise. Never blocks: a FIFO in the file's place is
// reported, not opened.
std::string DatabaseDirectory();
std::string DatabaseFilePath();
