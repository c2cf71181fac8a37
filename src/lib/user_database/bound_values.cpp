/*
 * Reads each column's declared type from the schema, turns it into an affinity and stops at the
 * first column that would alter a bound value.
 */
#include "lib/user_database/bound_values.h"

#include "lib/user_database/code_form.h"

namespace {

bool AffinityOf(const TPlainDatabase& file, const char* column, TAffinity& affinity) {
  const char* type = nullptr;
  if (sqlite3_table_column_metadata(file.Handle(), "main", "ELLIPSOIDS", column, &type, nullptr,
                                    nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  // A null type counts as an empty declaration, which gives Blob, an affinity that both NAME and
  // the figures accept.
  affinity = AffinityOfDeclaredType(type != nullptr ? type : "");
  return true;
}

}  // namespace

bool InsertKeepsBoundValues(const TPlainDatabase& file) {
  TAffinity affinity;
  if (!AffinityOf(file, "NAME", affinity) ||
      (affinity != TAffinity::Text && affinity != TAffinity::Blob))
    return false;
  for (const char* figure : {"A", "B", "INV_F"})
    if (!AffinityOf(file, figure, affinity) || affinity == TAffinity::Text) return false;
  return true;
}
