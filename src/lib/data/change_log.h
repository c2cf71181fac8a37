// The changes of a record set's rows that have not been written back yet.
#pragma once

#include <memory>
#include <vector>

#include "lib/data/row_cache.h"

enum class TUpdateKind { ukModify, ukInsert, ukDelete };

// One entry per changed row, in the order of the rows' first change.
//
// Invariants: a row has at most one entry. Modify and delete entries hold the
// row's values as the database holds them (before the row's first change
// since it was read or last written back). The log owns each deleted row,
// which has left the row cache, until the log is empty. An inserted row that
// is deleted before it is written has no entry.
class TChangeLog {
 public:
  struct TEntry {
    TUpdateKind kind;
    TRow* row;                      // the row as it is now
    std::vector<TValue> oldValues;  // modify and delete: the row as the database holds it
  };

  bool Empty() const { return entries_.empty(); }
  const std::vector<TEntry>& Entries() const { return entries_; }

  // Logs a post of `row`, whose values are still those before the post: an
  // insert for a new row, a modify otherwise. Nothing when the row is logged.
  void LogPost(TRow& row, bool newRow);
  // Logs the deletion of `row`, taken out of the row cache.
  void LogDelete(std::unique_ptr<TRow> row);
  // Drops the first `count` entries: they have been written.
  void DropWritten(size_t count);
  // Undoes every entry, last first: modified rows get their old values,
  // deleted rows come back at the end of `rows`, inserted rows leave it.
  // The log is empty afterwards.
  void Revert(TRowCache& rows);
  // Forgets every entry, writing and undoing nothing.
  void Clear();

 private:
  std::vector<TEntry>::iterator Find(const TRow* row);

  std::vector<TEntry> entries_;
  std::vector<std::unique_ptr<TRow>> deletedRows_;
};
