/*
 * Builds insert, update and delete texts together with a list that tells where each "?" gets its
 * value. The list follows the order of the marks in the text, and its indexes point into the
 * caller's fields, so the values must be looked up in that same field order. Update and delete
 * share WhereKey, which finds the row by its key.
 */
#include "lib/data/update_sql.h"

#include "lib/data/database_error.h"

namespace {

std::string GenerationFailure(const char* kind, const char* reason) {
  return std::string("No ") + kind + " query specified and failed to generate one. (" + reason +
         ")";
}

// " where (K1= ?) and (K2= ?)" over the key fields' old values.
std::string WhereKey(const char* kind, const std::vector<TUpdateField>& fields,
                     std::vector<TParamSource>& params) {
  std::string where;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].inKey) continue;
    where += where.empty() ? " where " : " and ";
    where.append("(").append(QuoteIdentifier(fields[i].name)).append("= ?)");
    // The old value is needed because the stored row still has it: a key changed from 1 to 2 gives
    // set "K"=2 where "K"=1.
    params.push_back({i, true});
  }
  // Without a condition the statement would touch every row of the table.
  if (where.empty())
    throw EDatabaseError(
        GenerationFailure(kind, "No fields for inclusion in where statement found"));
  return where;
}

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    // Doubles an inner quote, so a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

TGeneratedStatement GenerateInsert(std::string_view table,
                                   const std::vector<TUpdateField>& fields) {
  TGeneratedStatement out;
  std::string columns;
  std::string marks;
  for (size_t i = 0; i < fields.size(); ++i) {
    // A column left out takes its default in SQLite. With the first of two fields null, params
    // holds only index 1.
    if (fields[i].isNull) continue;
    if (!columns.empty()) columns += ",", marks += ",";
    columns += QuoteIdentifier(fields[i].name);
    marks += "?";
    out.params.push_back({i, false});
  }
  if (columns.empty())
    throw EDatabaseError(
        GenerationFailure("insert", "No fields found for insert- or update-statement found"));
  out.sql = "insert into " + std::string(table) + " (" + columns + ") values (" + marks + ")";
  return out;
}

TGeneratedStatement GenerateUpdate(std::string_view table,
                                   const std::vector<TUpdateField>& fields) {
  TGeneratedStatement out;
  std::string assignments;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!assignments.empty()) assignments += ",";
    assignments += QuoteIdentifier(fields[i].name) + "=?";
    out.params.push_back({i, false});
  }
  // Called after the loop, since it appends to the same params. Fields K (key) and A give new K,
  // new A, old K.
  const std::string where = WhereKey("update", fields, out.params);
  out.sql = "update " + std::string(table) + " set " + assignments + where;
  return out;
}

TGeneratedStatement GenerateDelete(std::string_view table,
                                   const std::vector<TUpdateField>& fields) {
  TGeneratedStatement out;
  const std::string where = WhereKey("delete", fields, out.params);
  out.sql = "delete from " + std::string(table) + where;
  return out;
}
