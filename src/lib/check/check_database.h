// The whole check of a database file, streamed: each row is read, checked
// and its findings reported before the next is read.
#pragma once

#include <functional>
#include <string>

#include "lib/check/epsg_checks.h"
#include "lib/check/finding.h"

struct TCheckSummary {
  long rows = 0;
  long findings = 0;
  long notes = 0;
};

// Reads `database` read-only, in one read transaction (a consistent state,
// also while the editor holds the file; nothing is written or created).
// Reports the findings of each row as it is read, with `epsg` when given;
// then those that compare rows (duplicate-code, same-figure), in the rows'
// order. Refuses at once what is not a regular file (a FIFO would block the
// open). Throws TSqliteError; std::runtime_error for a file that is no
// regular file or a table whose rows differ from one read to the next (a
// view); or what `epsg` throws.
TCheckSummary CheckDatabase(const std::string& database, const TEpsgReference* epsg,
                            const std::function<void(const TFinding&)>& report);
