// One export of the table, as the export program runs it: the rows read in
// one read transaction (a consistent state, also while the editor holds the
// file; nothing is written to it), written in one format to a file that is
// moved into place only when complete, or to a stream.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "lib/export/exportable_rows.h"

enum class TExportFormat { ProjDatabase, Csv, Wkt };

struct TExportRequest {
  std::string database;
  TExportFormat format = TExportFormat::Csv;
  std::optional<std::string> authority;  // required for ProjDatabase
  std::optional<std::string> output;     // a file; none for the stream
  bool replace = false;                  // an existing output file
  bool ellipsoidsOnly = false;           // a PROJ database without datums and CRSs
};

struct TExportSummary {
  long written = 0;  // rows written
  std::vector<TLeftOutRow> leftOut;
};

// Checks an authority name: a plain name of letters, digits and "_" (PROJ
// reads AUTHORITY:CODE, and projinfo an argument beginning with "-" as an
// option). Throws std::runtime_error saying why not.
void CheckAuthorityName(const std::string& authority);

// Checks the authority name for a PROJ database: a plain name, and none of
// the authorities the installed PROJ has (in any case). Throws
// std::runtime_error saying why not.
void CheckNewAuthority(const std::string& authority, const std::string& projDatabase);

// Runs the export; writes to `stream` when the request names no output.
// Throws TSqliteError (Locked() when another program was writing the
// database) or std::runtime_error; then no output file was made or changed.
TExportSummary ExportTable(const TExportRequest& request, std::ostream& stream);
