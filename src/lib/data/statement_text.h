// What the first words of an SQL text say about it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class TStatementKind { Select, Insert, Update, Delete, Other };

// From the first word, ignoring case; "pragma" counts as a select.
TStatementKind StatementKindOf(std::string_view sql);

// The one table a select reads: the text after FROM up to WHERE, GROUP, ORDER,
// LIMIT, ";" or the end, blanks trimmed. Empty when the FROM part names no
// single table (a join, a list, a sub-select) or is missing.
std::optional<std::string> SingleTableOfSelect(std::string_view sql);

// `select` with `column` read after its result columns: ", " and `column`
// put before its FROM word. `select` must have one (SingleTableOfSelect).
std::string WithColumnBeforeFrom(std::string_view select, std::string_view column);
