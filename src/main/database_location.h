#pragma once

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

// An XDG base directory: `variable` when it holds an absolute path (the base
// directory rules ignore relative ones), else $HOME followed by `underHome`
// ("/.config").
std::string XdgDirectory(const char* variable, const char* underHome);

// $XDG_CONFIG_HOME/ellipsoid-editor/ellipsoid-editor.conf.
std::string SettingsFilePath();
// The configured directory, or the default one when the setting is missing or
// empty; without trailing slashes.
std::string DatabaseDirectory();
std::string DatabaseFilePath();
