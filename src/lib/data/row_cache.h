// The rows of a select as far as they have been read, and the cursor on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "lib/data/field_kinds.h"
#include "lib/data/params.h"

class TStatement;

// One row's values, one per column. Rows are held by address, so that the
// change log can refer to a row while rows are added and removed around it.
using TRow = std::vector<TValue>;

// Reads a select's rows lazily, at most kPacketRecords at a time, and keeps
// them with rows inserted among them; holds the cursor and its Bof and Eof
// flags.
//
// Invariants: Current() < Count() unless the cache is empty (then 0). Once
// AllFetched() the select is not stepped again until the next Start or
// StopFetching. Cleared,
// Bof() and Eof() are false. A reading that was stopped (StopFetching, a
// failed step) resumes on the next fetch by running the select again and
// passing over every row whose key was read before: rows other programs
// deleted, replaced or inserted meanwhile neither hide a row not read yet nor
// come twice, so a fault never puts a row of the table out of reach. Held rows
// stay as they were read until the next Start.
class TRowCache {
 public:
  static constexpr int kPacketRecords = 10;

  // Starts over on `select`, already stepped once: `onFirstRow` says whether
  // it stands on a row. Values are read as `columnTypes` say. A row's key is
  // its rowid when `readsRowid` (the select then reads it as its column after
  // the last of `columnTypes`, which no row holds), else its values at
  // `keyColumns` (its whole values when empty). The select must outlive the
  // reading (until Clear, StopFetching or AllFetched()).
  void Start(TStatement& select, bool onFirstRow, std::vector<TFieldType> columnTypes,
             std::vector<size_t> keyColumns, bool readsRowid);
  // Drops the rows and forgets the select.
  void Clear();

  // Reads up to a packet of rows; returns how many were added. A failed step
  // stops the reading as StopFetching does and throws its error.
  int FetchPacket();
  bool AllFetched() const { return allFetched_; }
  // Resets the select, so that it holds no read and no snapshot any more. The
  // rows held stay; the next fetch runs the select again from its first row
  // and reads the rows whose keys were not read yet, also when every row had
  // been read: AllFetched() and Eof() are false until a fetch finds no more.
  void StopFetching();

  bool Empty() const { return rows_.empty(); }
  size_t Count() const { return rows_.size(); }
  size_t Current() const { return current_; }
  // The current row; the cache must not be empty.
  TRow& CurrentRow() { return *rows_[current_]; }
  const TRow& CurrentRow() const { return *rows_[current_]; }
  // The current row, or nullptr when empty.
  const TRow* CurrentRowOrNull() const { return rows_.empty() ? nullptr : rows_[current_].get(); }
  const TRow& Row(size_t position) const { return *rows_[position]; }
  // The rowid the row at `position` was read with; none for a row started
  // here, a row put back by RestoreRow, or when the select reads no rowid.
  std::optional<std::int64_t> RowIdAt(size_t position) const;
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }

  // Moves of the cursor. A move that finds no row sets Bof (back) or Eof
  // (forward) and keeps the current row. Next and Last read on as needed.
  void Next();
  void Prior();
  void First();
  void Last();
  // Makes `row` current; nothing when the cache does not hold it.
  void MoveTo(const TRow* row);
  // As MoveTo, as a move that found its row: Bof and Eof cleared. Returns
  // whether the cache holds `row`.
  bool GoTo(const TRow* row);

  // Puts an empty row of the columns' width at `position` and makes it current.
  void InsertRow(size_t position);
  // Takes the current row out; the next row (or the last) becomes current.
  // With no row left, Bof and Eof are set.
  std::unique_ptr<TRow> TakeCurrentRow();
  // Puts `row` back at the end (the place it had is not kept). The cursor
  // stays where it is.
  void RestoreRow(std::unique_ptr<TRow> row);
  // Drops `row`, which the cache holds. The cursor keeps its index; call
  // KeepCursorInRange after the last change.
  void RemoveRow(const TRow* row);
  void KeepCursorInRange();
  // Puts an empty row after the last and makes it current: Bof off, Eof on.
  void AppendNewRow();

 private:
  TRow ReadRow() const;
  // The key of the row the select stands on.
  std::vector<TValue> ReadKey() const;
  // After a stop: runs the select again, from now on passing over the rows
  // whose keys were read.
  void ResumeReading();
  // Steps the select to its next row not read yet; false at its end.
  bool StepToUnreadRow();
  // The position of `row`, or Count() when the cache does not hold it.
  size_t PositionOf(const TRow* row) const;

  TStatement* select_ = nullptr;
  std::vector<TFieldType> columnTypes_;
  std::vector<std::unique_ptr<TRow>> rows_;
  size_t current_ = 0;
  bool bof_ = false;
  bool eof_ = false;
  bool pendingRow_ = false;  // the select stands on a row not read into rows_ yet
  bool allFetched_ = true;
  bool stopped_ = false;  // the select was reset with rows still to read
  std::vector<size_t> keyColumns_;
  bool readsRowid_ = false;
  std::map<const TRow*, std::int64_t> rowIds_;  // of the rows held, as read
  // The keys of the select's rows read since Start, as read; once resumed_,
  // the select passes over the rows that have them.
  std::set<std::vector<TValue>> readKeys_;
  bool resumed_ = false;
};
