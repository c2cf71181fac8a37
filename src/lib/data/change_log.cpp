/*
 * Keeps unwritten row changes in a list that grows at a row's first change and is consumed from
 * the front once written. Entries refer to rows by address, so lookups compare pointers, and a
 * deleted row is held in deletedRows_ while an entry may still point at it. Reverting walks the
 * list backwards and hands held rows back to the cache.
 */
#include "lib/data/change_log.h"

#include <algorithm>

std::vector<TChangeLog::TEntry>::iterator TChangeLog::Find(const TRow* row) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const TEntry& entry) { return entry.row == row; });
}

void TChangeLog::LogPost(TRow& row, bool newRow) {
  if (Find(&row) != entries_.end()) return;
  if (newRow) {
    entries_.push_back({TUpdateKind::ukInsert, &row, {}});
  } else {
    entries_.push_back({TUpdateKind::ukModify, &row, row});
  }
}

void TChangeLog::LogDelete(std::unique_ptr<TRow> row) {
  const auto entry = Find(row.get());
  if (entry == entries_.end()) {
    entries_.push_back({TUpdateKind::ukDelete, row.get(), *row});
    deletedRows_.push_back(std::move(row));
  } else if (entry->kind == TUpdateKind::ukInsert) {
    entries_.erase(entry);  // never written: nothing to delete
  } else {
    // After an earlier modify, oldValues stays as that modify took it, so the entry still
    // describes the stored row and not the unwritten edits.
    entry->kind = TUpdateKind::ukDelete;
    deletedRows_.push_back(std::move(row));
  }
}

void TChangeLog::DropWritten(size_t count) {
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count));
  // Entries that remain may still point at held rows, so these are freed only when none is left.
  if (entries_.empty()) deletedRows_.clear();
}

void TChangeLog::Revert(TRowCache& rows) {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    TRow* row = entry->row;
    if (entry->kind == TUpdateKind::ukModify) *row = entry->oldValues;
    if (entry->kind == TUpdateKind::ukDelete) {
      *row = entry->oldValues;
      // LogDelete stores the row whenever it makes a delete entry, so the search finds it.
      const auto held = std::find_if(deletedRows_.begin(), deletedRows_.end(),
                                     [&](const auto& deleted) { return deleted.get() == row; });
      rows.RestoreRow(std::move(*held));
      deletedRows_.erase(held);
    }
    if (entry->kind == TUpdateKind::ukInsert) rows.RemoveRow(row);
  }
  Clear();
}

void TChangeLog::Clear() {
  entries_.clear();
  deletedRows_.clear();
}
