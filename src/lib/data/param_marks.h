#pragma once

#include <string>
#include <string_view>
#include <vector>

// The parameter marks of an SQL text.
//
// A mark is ":name" (the name ends before a tab, line feed, carriage return,
// space or one of ( ) * + , - / ; = [ \ ] |, or at the end), ':"name"' (the
// name between the double quotes), or "?" (no name). "::", ":=" and ": " are
// no marks. Text in single or double quotes and comments ("--" to the end of
// the line, "/*" to "*/") hold no marks.
struct TParamMarks {
  // Distinct names in the order of their first mark; each "?" adds an unnamed
  // entry of its own.
  std::vector<std::string> names;
  // For each mark in text order, the index of its entry in `names`.
  std::vector<size_t> markParams;
  // The text with every mark replaced by a single "?".
  std::string positionalSql;
};

TParamMarks ScanParamMarks(std::string_view sql);
