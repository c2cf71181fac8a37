// Observes what SQLite receives: every connection opened while a recorder
// lives is traced with sqlite3_trace_v2, through an auto extension, so the
// code under test needs no hook of its own.
#pragma once

#include <set>
#include <string>
#include <vector>

struct SqlEvent {
  enum Kind { Open, Statement, Row, Close } kind;
  std::string sql;       // Statement: the text SQLite runs, marks as "?"
  std::string expanded;  // Statement: the text with the bound values in place
};

class SqlRecorder {
 public:
  SqlRecorder();
  ~SqlRecorder();
  SqlRecorder(const SqlRecorder&) = delete;
  SqlRecorder& operator=(const SqlRecorder&) = delete;

  const std::vector<SqlEvent>& Events() const { return events_; }
  // The statement texts in order ("BEGIN", "SELECT * FROM ELLIPSOIDS", ...).
  std::vector<std::string> Statements() const;
  // The statement texts with their bound values.
  std::vector<std::string> Expanded() const;
  // Events as short strings: "OPEN", "ROW", "CLOSE", or the statement text.
  std::vector<std::string> Trail() const;
  int Rows() const;
  void Clear() { events_.clear(); }

 private:
  friend struct RecorderAccess;
  std::vector<SqlEvent> events_;
  std::set<void*> announced_;
};

// Connections opened inside this scope are not traced: the tests' own
// look-ups into a database file.
class UntracedScope {
 public:
  UntracedScope();
  ~UntracedScope();
};
