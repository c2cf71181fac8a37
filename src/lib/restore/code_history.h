// The values one code had in each safety copy of a database, oldest first,
// and in the database now: for "when did 7024's a change, and what was it
// before?".
#pragma once

#include <string>
#include <vector>

// One file's rows with the code.
struct TCodeState {
  std::string takenAt;  // "2026-12-15 14:05:41.123 UTC"; empty for the database now
  std::string path;
  std::string unreadable;  // why the file could not be read; empty when it was
  bool locked = false;     // unreadable because another program was writing it
  // NAME, A, INV_F and B of each row with the code, as SQL literals, in the
  // table's order; none when the code is absent.
  std::vector<std::vector<std::string>> rows;
  // The same values as stored (see stored_value.h), to tell a change by.
  std::vector<std::vector<std::string>> keys;
};

inline constexpr const char* kHistoryColumns[] = {"NAME", "A", "INV_F", "B"};

// Every copy SafetyCopiesOf lists for `database`, then `database` itself,
// each read read-only, with the code as each file's CODE stores it (a copy is never written, nor is
// a journal beside it made). A file that cannot be read is a state with its reason, not an error.
std::vector<TCodeState> CodeHistory(const std::string& database, const std::string& code);
