/*
 * Turns SQLite's trace callbacks into a list of events in the order they arrive. A new recorder
 * registers OnOpen for coming connections and makes itself the active one; OnOpen attaches OnTrace
 * to a connection, and OnTrace appends to the recorder. The query methods filter or render that
 * list. The active pointer and the untraced counter are shared by the whole process.
 */
#include "support/sql_recorder.h"

#include <sqlite3.h>

struct RecorderAccess {
  static SqlRecorder* active;
  static int untraced;

  static int OnTrace(unsigned type, void* context, void* p, void* x) {
    SqlRecorder* recorder = static_cast<SqlRecorder*>(context);
    // A connection can outlive its recorder, so the pointer is compared before it is used.
    if (recorder != active) return 0;
    if (type == SQLITE_TRACE_STMT) {
      const char* sql = static_cast<const char*>(x);
      if (sql != nullptr && sql[0] == '-' && sql[1] == '-') return 0;  // trigger lines
      // Null when memory or the length limit runs out, hence the check below; the text is the
      // caller's to free.
      char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
      recorder->events_.push_back(
          {SqlEvent::Statement, sql != nullptr ? sql : "", expanded != nullptr ? expanded : ""});
      recorder->announced_.insert(p);
      sqlite3_free(expanded);
    } else if (type == SQLITE_TRACE_ROW) {
      // Rows of SQLite's own schema reads belong to no announced statement.
      if (recorder->announced_.count(p) != 0) recorder->events_.push_back({SqlEvent::Row, "", ""});
    } else if (type == SQLITE_TRACE_PROFILE) {
      recorder->announced_.erase(p);  // finished: its address may be reused
    } else if (type == SQLITE_TRACE_CLOSE) {
      recorder->events_.push_back({SqlEvent::Close, "", ""});
    }
    return 0;
  }

  static int OnOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
    // SQLITE_OK lets the open succeed. The connection stays untraced even after the scope ends,
    // since tracing is attached only here.
    if (active == nullptr || untraced > 0) return SQLITE_OK;
    active->events_.push_back({SqlEvent::Open, "", ""});
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE | SQLITE_TRACE_CLOSE,
        OnTrace, active);
    return SQLITE_OK;
  }
};

SqlRecorder* RecorderAccess::active = nullptr;
int RecorderAccess::untraced = 0;

SqlRecorder::SqlRecorder() {
  // SQLite ignores a repeated registration of the same function, so later recorders add no second
  // one. It outlasts the recorder; OnOpen then finds none active.
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RecorderAccess::OnOpen));
  RecorderAccess::active = this;
}

SqlRecorder::~SqlRecorder() {
  // A newer recorder may have taken over and must stay active.
  if (RecorderAccess::active == this) RecorderAccess::active = nullptr;
}

std::vector<std::string> SqlRecorder::Statements() const {
  std::vector<std::string> out;
  for (const SqlEvent& event : events_)
    if (event.kind == SqlEvent::Statement) out.push_back(event.sql);
  return out;
}

std::vector<std::string> SqlRecorder::Expanded() const {
  std::vector<std::string> out;
  for (const SqlEvent& event : events_)
    if (event.kind == SqlEvent::Statement) out.push_back(event.expanded);
  return out;
}

std::vector<std::string> SqlRecorder::Trail() const {
  std::vector<std::string> out;
  for (const SqlEvent& event : events_) {
    switch (event.kind) {
      case SqlEvent::Open:
        out.push_back("OPEN");
        break;
      case SqlEvent::Statement:
        out.push_back(event.sql);
        break;
      case SqlEvent::Row:
        out.push_back("ROW");
        break;
      case SqlEvent::Close:
        out.push_back("CLOSE");
        break;
    }
  }
  return out;
}

int SqlRecorder::Rows() const {
  int rows = 0;
  for (const SqlEvent& event : events_) rows += event.kind == SqlEvent::Row;
  return rows;
}

// A counter rather than a flag, so that leaving an inner scope does not end an outer one.
UntracedScope::UntracedScope() {
  ++RecorderAccess::untraced;
}
UntracedScope::~UntracedScope() {
  --RecorderAccess::untraced;
}
