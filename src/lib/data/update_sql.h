// Generation of the statements that write a record set's pending changes back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/data/field_kinds.h"

// Identifier quoted for SQLite: in double quotes, inner double quotes doubled,
// so that a name from the database file can never change what a text does.
std::string QuoteIdentifier(std::string_view name);

struct TUpdateField {
  std::string name;
  bool inKey = false;
  bool isNull = false;  // for the insert: whether the row's value is null
};

// Where the value of each "?" comes from: a field's value now, or (old) before
// the row's first change.
struct TParamSource {
  size_t field;
  bool old;
};

struct TGeneratedStatement {
  std::string sql;
  std::vector<TParamSource> params;
};

// insert into T ("F1","F2") values (?,?) over the non-null fields.
TGeneratedStatement GenerateInsert(std::string_view table, const std::vector<TUpdateField>& fields);
// update T set "F1"=?,... where ("K"= ?) and ...
TGeneratedStatement GenerateUpdate(std::string_view table, const std::vector<TUpdateField>& fields);
// delete from T where ("K"= ?) and ...
TGeneratedStatement GenerateDelete(std::string_view table, const std::vector<TUpdateField>& fields);
