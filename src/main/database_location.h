#pragma once

#include <string>

// The database file is "datums.s3db" in the directory named by the key
// DatabaseDirectory of $XDG_CONFIG_HOME/ellipsoid-editor/ellipsoid-editor.conf;
// without that key, in $XDG_DATA_HOME/ellipsoid-editor. This is the program's
// only setting.
inline constexpr const char* kDatabaseFileName = "datums.s3db";

std::string DatabaseDirectory();
std::string DatabaseFilePath();
