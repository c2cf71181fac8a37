// Codes as the user sees them: the text SQLite gives for the value CODE holds,
// CAST(CODE AS TEXT). Two rows have one code when these texts are equal,
// whatever types the values are stored in (7030 and '7030' in a column
// without a type are one code). A code the user types (on a command line, in
// a CSV file) is the text it becomes once stored: CODE's affinity applied, as
// an insert applies it, so '07030' is the code 7030 in a CODE INTEGER column
// and stays '07030' in a TEXT one.
#pragma once

#include <memory>
#include <string>

#include "lib/plain_sqlite/plain_sqlite.h"

// The code of each row in SQL, to compare or group by.
inline constexpr const char* kCodeText = "CAST(CODE AS TEXT)";

// The affinity SQLite gives a column of the declared `type` (its documented
// five rules, in their order).
enum class TAffinity { Integer, Text, Blob, Real, Numeric };
TAffinity AffinityOfDeclaredType(const std::string& type);

class TCodeForm {
 public:
  // Reads CODE's declared type from `file`'s schema (a column of a view, or
  // a table SQLite cannot describe, has none: codes are then kept as typed).
  // For a numeric affinity, keeps a one-row table of that affinity in the
  // connection's temporary database, which never touches the file itself;
  // `file` must outlive this.
  explicit TCodeForm(const TPlainDatabase& file);
  TCodeForm(const TCodeForm&) = delete;
  TCodeForm& operator=(const TCodeForm&) = delete;

  TAffinity Affinity() const { return affinity_; }
  // The text `typed` becomes once stored in CODE.
  std::string Stored(const std::string& typed);

 private:
  TAffinity affinity_;
  std::unique_ptr<TPlainStatement> store_;  // only for a numeric affinity
};
