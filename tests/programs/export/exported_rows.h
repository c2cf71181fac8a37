// What the export tests share: the programs they run, the code, name, a and
// 1/f of rows read straight from a file with the SQLite C API, and a
// double's bits as a Python script prints them.
#pragma once

#include <string>
#include <vector>

#include "support/program.h"

inline const std::string kExport = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-export";
inline const std::string kProjinfo = "/usr/bin/projinfo";  // proj-bin

struct ExportedRow {
  std::string code, name;
  double a, invF;
};

// The rows `sql` selects (code, name, a, 1/f, in that order) from
// `database`, opened read-only.
std::vector<ExportedRow> SelectedRows(const std::string& database, const std::string& sql);

// A double's bytes as Python's struct.pack('<d', x).hex() writes them: two
// doubles are the same exactly when these are.
std::string DoubleBytes(double value);

// Runs `command` with PROJ_AUX_DB naming `file`.
CommandResult WithAuxDb(const std::string& file, std::vector<std::string> command);
