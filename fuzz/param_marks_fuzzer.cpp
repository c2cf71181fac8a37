// Arbitrary SQL texts through the parameter-mark scanner: no crash, and the
// result is consistent: one "?" per mark, every mark naming a parameter.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/data/param_marks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  const TParamMarks marks = ScanParamMarks(sql);
  for (size_t index : marks.markParams)
    if (index >= marks.names.size()) std::abort();
  if (static_cast<size_t>(std::count(marks.positionalSql.begin(), marks.positionalSql.end(), '?')) <
      marks.markParams.size())
    std::abort();
  if (marks.positionalSql.size() > sql.size()) std::abort();
  return 0;
}
