// The rows that Apply and Delete act on for a code, read from the file.
#pragma once

#include <string>
#include <vector>

#include "gui/window/window_texts.h"

class TSQLQuery;

struct TRowsWithCode {
  int count = 0;                        // every row with the code
  std::vector<TListedEllipsoid> first;  // the first kListedEllipsoids of them
};

// The rows whose CODE equals `code` as the update and delete statements
// compare it (the same WHERE on the same bound text), read through
// `statement` in the current transaction; at most kListedEllipsoids are kept,
// however many are counted.
TRowsWithCode ReadRowsWithCode(TSQLQuery& statement, const std::string& code);

// The number of those rows, without reading them.
int CountRowsWithCode(TSQLQuery& statement, const std::string& code);
