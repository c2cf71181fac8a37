#include "lib/data/row_cache.h"

#include <sqlite3.h>

#include <algorithm>

#include "lib/data/database_error.h"
#include "lib/data/statement.h"

void TRowCache::Start(TStatement& select, bool onFirstRow, std::vector<TFieldType> columnTypes,
                      std::vector<size_t> keyColumns, bool readsRowid) {
  select_ = &select;
  columnTypes_ = std::move(columnTypes);
  keyColumns_ = std::move(keyColumns);
  readsRowid_ = readsRowid;
  rows_.clear();
  rowIds_.clear();
  pendingRow_ = onFirstRow;
  allFetched_ = !onFirstRow;
  stopped_ = false;
  readKeys_.clear();
  resumed_ = false;
  current_ = 0;
}

void TRowCache::Clear() {
  rows_.clear();
  rowIds_.clear();
  select_ = nullptr;
  pendingRow_ = false;
  allFetched_ = true;
  stopped_ = false;
  readKeys_.clear();
  resumed_ = false;
  bof_ = eof_ = false;
}

TRow TRowCache::ReadRow() const {
  sqlite3_stmt* statement = select_->Handle();
  TRow row;
  row.reserve(columnTypes_.size());
  for (int i = 0; i < static_cast<int>(columnTypes_.size()); ++i) {
    const TFieldType type = columnTypes_[i];
    const int storage = sqlite3_column_type(statement, i);
    if (storage == SQLITE_NULL) {
      row.emplace_back();
    } else if (IsFloatKind(type)) {
      row.emplace_back(sqlite3_column_double(statement, i));
    } else if (type == TFieldType::ftLargeint) {
      row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, i)));
    } else if (IsIntegerKind(type)) {
      row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int(statement, i)));
    } else if (type == TFieldType::ftBlob) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
      row.emplace_back(TBlob{std::string(bytes, sqlite3_column_bytes(statement, i))});
    } else {
      // Text is held whole, also beyond a field's width, so that writing it
      // back can never shorten a stored value.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
      row.emplace_back(std::string(text, sqlite3_column_bytes(statement, i)));
    }
  }
  return row;
}

int TRowCache::FetchPacket() {
  if (allFetched_) return 0;
  int added = 0;
  try {
    if (stopped_) ResumeReading();
    while (added < kPacketRecords) {
      if (!pendingRow_) {
        pendingRow_ = StepToUnreadRow();
        if (!pendingRow_) {
          allFetched_ = true;
          break;
        }
      }
      rows_.push_back(std::make_unique<TRow>(ReadRow()));
      std::vector<TValue> key = ReadKey();
      if (readsRowid_) rowIds_[rows_.back().get()] = std::get<std::int64_t>(key.front());
      readKeys_.insert(std::move(key));
      pendingRow_ = false;
      ++added;
    }
  } catch (const EDatabaseError&) {
    // The failed step has reset the select; the next fetch starts it again.
    pendingRow_ = false;
    stopped_ = true;
    throw;
  }
  return added;
}

// A row's values do not name it: two rows may hold the same values, a NULL
// key equals no other, and a row changed since it was read would come again.
// SQLite's rowid does, through every change of the row's values.
std::vector<TValue> TRowCache::ReadKey() const {
  if (readsRowid_) {
    const int column = static_cast<int>(columnTypes_.size());
    return {static_cast<std::int64_t>(sqlite3_column_int64(select_->Handle(), column))};
  }
  const TRow row = ReadRow();
  if (keyColumns_.empty()) return row;
  std::vector<TValue> key;
  for (size_t column : keyColumns_) key.push_back(row[column]);
  return key;
}

// A count of rows to pass over would hide a row whenever another program
// deleted one already read; keys name the rows whatever moved around them.
// They are the keys as read: a held row the user edited in the boxes must
// not hide the row that has its new values in the file.
void TRowCache::ResumeReading() {
  select_->Reset();
  stopped_ = false;
  resumed_ = true;
}

bool TRowCache::StepToUnreadRow() {
  while (select_->Step()) {
    if (!resumed_ || !readKeys_.contains(ReadKey())) return true;
  }
  return false;
}

void TRowCache::StopFetching() {
  if (select_ == nullptr) return;
  select_->Reset();
  pendingRow_ = false;
  stopped_ = true;
  // Read to its end or not, the select runs again on the next fetch: the
  // fault may have come with rows other programs added after the last one
  // read, so a Next from the last row must be able to look for them.
  allFetched_ = false;
  eof_ = false;
}

void TRowCache::Next() {
  bof_ = false;
  if (current_ + 1 < rows_.size() || (!allFetched_ && FetchPacket() > 0)) {
    ++current_;
    eof_ = false;
  } else {
    eof_ = true;
  }
}

void TRowCache::Prior() {
  eof_ = false;
  if (current_ > 0) {
    --current_;
    bof_ = false;
  } else {
    bof_ = true;
  }
}

void TRowCache::First() {
  current_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
}

void TRowCache::Last() {
  while (!allFetched_) FetchPacket();
  current_ = rows_.empty() ? 0 : rows_.size() - 1;
  bof_ = rows_.empty();
  eof_ = true;
}

size_t TRowCache::PositionOf(const TRow* row) const {
  const auto at =
      std::find_if(rows_.begin(), rows_.end(), [&](const auto& held) { return held.get() == row; });
  return static_cast<size_t>(at - rows_.begin());
}

void TRowCache::MoveTo(const TRow* row) {
  if (const size_t at = PositionOf(row); at < rows_.size()) current_ = at;
}

bool TRowCache::GoTo(const TRow* row) {
  const size_t at = PositionOf(row);
  if (at == rows_.size()) return false;
  current_ = at;
  bof_ = eof_ = false;
  return true;
}

void TRowCache::InsertRow(size_t position) {
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(position),
               std::make_unique<TRow>(columnTypes_.size()));
  current_ = position;
}

void TRowCache::AppendNewRow() {
  bof_ = false;
  eof_ = true;
  InsertRow(rows_.size());
}

std::optional<std::int64_t> TRowCache::RowIdAt(size_t position) const {
  const auto found = rowIds_.find(rows_[position].get());
  if (found == rowIds_.end()) return std::nullopt;
  return found->second;
}

std::unique_ptr<TRow> TRowCache::TakeCurrentRow() {
  std::unique_ptr<TRow> row = std::move(rows_[current_]);
  rowIds_.erase(row.get());
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(current_));
  KeepCursorInRange();
  if (rows_.empty()) bof_ = eof_ = true;
  return row;
}

void TRowCache::RestoreRow(std::unique_ptr<TRow> row) {
  rows_.push_back(std::move(row));
}

void TRowCache::RemoveRow(const TRow* row) {
  rowIds_.erase(row);
  rows_.erase(std::find_if(rows_.begin(), rows_.end(),
                           [&](const auto& held) { return held.get() == row; }));
}

void TRowCache::KeepCursorInRange() {
  if (current_ >= rows_.size()) current_ = rows_.empty() ? 0 : rows_.size() - 1;
}
