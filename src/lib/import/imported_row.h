// A CSV record made into an ellipsoid entry by the rules a New entry meets
// in the editor's window, through the same functions, but with the
// checker's plausibility ranges for the numbers instead of New's bounds (so
// that International 1924 and Clarke 1866 go in): the name and the code
// freed of the ' that defuses a formula (csv_field.h: "'=1+1" is =1+1) and
// trimmed, the numbers read as the window reads them but with "." as the
// decimal separator whatever the locale (a comma in a number refuses it),
// A and INV_F within plausible_figure.h's ranges or INV_F 0 (a sphere,
// whose B is A), and B derived from A and INV_F as Apply derives it. A B column's values are not
// used. A name or a code holding a NUL byte is refused. A refusal quotes at most a field's first 40
// characters, unescaped: the caller escapes the message it prints.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/import/csv_reader.h"

// Where each column is in a record: the header names NAME, CODE, A and
// INV_F, and B when it likes, in any order and any case of letters.
struct TImportColumns {
  std::size_t count = 0;
  std::size_t name = 0, code = 0, a = 0, invF = 0;
};

// The columns the header names, or why it cannot be read ("no column
// INV_F", "the column 'AX' is none of NAME, CODE, A, B and INV_F").
struct THeader {
  std::optional<TImportColumns> columns;
  std::string refusal;
};
THeader ReadHeader(const TCsvRecord& header);

struct TImportedRow {
  std::string name, code;  // trimmed
  double a = 0, b = 0, invF = 0;
};

// The entry, or why a New entry with these texts would be refused.
struct TRowOutcome {
  std::optional<TImportedRow> row;
  std::string refusal;  // "A '6378137,5' is not a number (\".\" before decimals)"
};
TRowOutcome ApplyNewEntryRules(const TCsvRecord& record, const TImportColumns& columns);
