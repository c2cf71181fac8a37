/*
 * Rewrites an SQL text so that each parameter mark becomes "?" and records which parameter the
 * mark stands for. Scanner goes once from left to right: it copies a quoted text or comment whole,
 * else handles a mark, else copies one byte. For example, "a=:x or b=:X or c=?" becomes "a=? or
 * b=? or c=?" with names "x" and "" and markParams 0, 0, 1.
 */
#include "lib/data/param_marks.h"

#include "lib/data/ascii_case.h"

#include <optional>

namespace {

bool EndsName(char c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case ';':
    case '=':
    case '[':
    case '\\':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

// Index of the end of the quoted or comment span that starts at `i`, or `i`
// when no such span starts there.
size_t SkipQuotedOrComment(std::string_view sql, size_t i) {
  const char c = sql[i];
  // A doubled quote needs no special case: 'it''s' is skipped as two adjoining spans. An unclosed
  // quote runs to the end of the text.
  if (c == '\'' || c == '"') {
    const size_t close = sql.find(c, i + 1);
    return close == std::string_view::npos ? sql.size() : close + 1;
  }
  if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
    const size_t eol = sql.find('\n', i + 2);
    return eol == std::string_view::npos ? sql.size() : eol;
  }
  if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
    const size_t close = sql.find("*/", i + 2);
    return close == std::string_view::npos ? sql.size() : close + 2;
  }
  return i;
}

// Good for one Run, which moves the result out. The scanner holds only a view, so the SQL text
// must outlive it.
class Scanner {
 public:
  explicit Scanner(std::string_view sql) : sql_(sql) {}

  TParamMarks Run() {
    size_t i = 0;
    while (i < sql_.size()) {
      const size_t skipped = SkipQuotedOrComment(sql_, i);
      if (skipped != i) {
        out_.positionalSql.append(sql_.substr(i, skipped - i));
        i = skipped;
      } else if (sql_[i] == '?') {
        AddMark(std::nullopt);
        ++i;
      } else if (sql_[i] == ':') {
        i = ScanColon(i);
      } else {
        out_.positionalSql.push_back(sql_[i++]);
      }
    }
    return std::move(out_);
  }

 private:
  // Takes the index of a colon, writes either the plain text or a mark, and returns the index
  // where scanning goes on.
  size_t ScanColon(size_t colon) {
    const size_t next = colon + 1;
    if (next >= sql_.size()) {
      out_.positionalSql.push_back(':');
      return next;
    }
    const char c = sql_[next];
    // Both characters are consumed together; otherwise the second colon of "a::b" would start a
    // mark named "b".
    if (c == ':' || c == '=' || c == ' ') {
      out_.positionalSql.append(sql_.substr(colon, 2));
      return next + 1;
    }
    if (c == '"') {
      const size_t close = sql_.find('"', next + 1);
      const size_t nameEnd = close == std::string_view::npos ? sql_.size() : close;
      AddMark(std::string(sql_.substr(next + 1, nameEnd - next - 1)));
      return close == std::string_view::npos ? sql_.size() : close + 1;
    }
    size_t end = next;
    while (end < sql_.size() && !EndsName(sql_[end])) ++end;
    if (end == next) {  // a lone colon before a delimiter names nothing
      out_.positionalSql.push_back(':');
      return next;
    }
    AddMark(std::string(sql_.substr(next, end - next)));
    return end;
  }

  void AddMark(std::optional<std::string> name) {
    // The size of the list stands for "not found" and is also the index the new entry will get.
    size_t index = out_.names.size();
    if (name) {
      for (size_t i = 0; i < out_.names.size(); ++i) {
        // A "?" is stored with an empty name, so the flag keeps a mark written :"" from sharing
        // its entry.
        if (!unnamed_[i] && SameNameIgnoringAsciiCase(out_.names[i], *name)) index = i;
      }
    }
    if (index == out_.names.size()) {
      out_.names.push_back(name.value_or(""));
      unnamed_.push_back(!name);
    }
    out_.markParams.push_back(index);
    out_.positionalSql.push_back('?');
  }

  std::string_view sql_;
  TParamMarks out_;
  std::vector<bool> unnamed_;
};

}  // namespace

TParamMarks ScanParamMarks(std::string_view sql) {
  return Scanner(sql).Run();
}
