/*
 * Sorts and cuts statement texts by searching for words, without parsing SQL. The searches run on
 * an upper-case copy whose positions then cut the original, so both must have the same length.
 * SingleTableOfSelect and WithColumnBeforeFrom stop at the same first FROM.
 */
#include "lib/data/statement_text.h"

#include <cctype>
#include <vector>

#include "lib/data/ascii_case.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Position of `word` (upper case) as a whole word in `upper` from `from`.
size_t FindWord(const std::string& upper, std::string_view word, size_t from) {
  // A hit inside a longer word is passed over: in "SELECT FROM_ID FROM T" the hit at 7 is followed
  // by "_", so the result is 15.
  for (size_t at = upper.find(word, from); at != std::string::npos; at = upper.find(word, at + 1)) {
    const bool startsWord = at == 0 || !IsWordChar(upper[at - 1]);
    const size_t end = at + word.size();
    const bool endsWord = end == upper.size() || !IsWordChar(upper[end]);
    if (startsWord && endsWord) return at;
  }
  return std::string::npos;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

TStatementKind StatementKindOf(std::string_view sql) {
  sql = TrimBlanks(sql);
  size_t end = 0;
  while (end < sql.size() && IsWordChar(sql[end])) ++end;
  const std::string word = AsciiUpper(sql.substr(0, end));
  if (word == "SELECT" || word == "PRAGMA") return TStatementKind::Select;
  if (word == "INSERT") return TStatementKind::Insert;
  if (word == "UPDATE") return TStatementKind::Update;
  if (word == "DELETE") return TStatementKind::Delete;
  // Also reached by an empty text and by one that starts with WITH or a comment.
  return TStatementKind::Other;
}

std::optional<std::string> SingleTableOfSelect(std::string_view sql) {
  const std::string upper = AsciiUpper(sql);
  const size_t from = FindWord(upper, "FROM", 0);
  if (from == std::string::npos) return std::nullopt;
  const size_t begin = from + 4;
  size_t end = upper.find(';', begin);
  if (end == std::string::npos) end = upper.size();
  // The earliest stop word wins, whatever its place in this list. In "select * from T where A=1"
  // begin is 13 and WHERE stands at 16, which leaves "T" after trimming.
  for (std::string_view stop : {"WHERE", "GROUP", "ORDER", "LIMIT"}) {
    const size_t at = FindWord(upper, stop, begin);
    if (at != std::string::npos && at < end) end = at;
  }
  const std::string_view table = TrimBlanks(sql.substr(begin, end - begin));
  if (table.empty()) return std::nullopt;
  for (char c : table) {
    if (IsBlank(c) || c == ',' || c == '(') return std::nullopt;
  }
  return std::string(table);
}

// Turns "select A from T" and "rowid" into "select A, rowid from T". The new column comes last, so
// the others keep their indexes. Without a FROM, the substr at npos throws std::out_of_range.
std::string WithColumnBeforeFrom(std::string_view select, std::string_view column) {
  const size_t from = FindWord(AsciiUpper(select), "FROM", 0);
  const std::string_view columns = TrimBlanks(select.substr(0, from));
  return std::string(columns) + ", " + std::string(column) + " " + std::string(select.substr(from));
}
