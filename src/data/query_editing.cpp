// TSQLQuery as a record set: moving, editing, posting, the change log.
#include <algorithm>

#include "data/data_source.h"
#include "data/database_error.h"
#include "data/sql_query.h"

void TSQLQuery::CheckActive() const {
  if (!Active()) throw EDatabaseError("Operation cannot be performed on an inactive dataset");
}

void TSQLQuery::CheckWritable() const {
  if (!writable_) throw EDatabaseError("Dataset is read-only.");
}

// While a row is edited or inserted, reads come from buffer_, so values show up before they are
// posted. The null value is static because a reference to it is returned.
const TValue& TSQLQuery::FieldValue(int index) const {
  static const TValue kNull;
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return buffer_[index];
  if (!Active() || rows_.empty()) return kNull;
  return rows_[current_]->values[index];
}

void TSQLQuery::SetFieldValue(int index, TValue value) {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    throw EDatabaseError("Not in insert or edit mode");
  buffer_[index] = std::move(value);
  modified_ = true;
  Notify(TDataEvent::FieldChanged, fields_[index].get());
}

void TSQLQuery::Next() {
  CheckActive();
  CheckBrowseMode();
  bof_ = false;
  // Fetches only when no held row follows. With three rows held and current_ at 2, a new packet
  // makes index 3 valid; if none comes, current_ stays on the last row and only eof_ changes.
  if (current_ + 1 < rows_.size() || (!allFetched_ && FetchPacket() > 0)) {
    ++current_;
    eof_ = false;
  } else {
    eof_ = true;
  }
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::Prior() {
  CheckActive();
  CheckBrowseMode();
  eof_ = false;
  if (current_ > 0) {
    --current_;
    bof_ = false;
  } else {
    bof_ = true;
  }
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::First() {
  CheckActive();
  CheckBrowseMode();
  current_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::Last() {
  CheckActive();
  CheckBrowseMode();
  while (!allFetched_) FetchPacket();
  current_ = rows_.empty() ? 0 : rows_.size() - 1;
  bof_ = rows_.empty();
  eof_ = true;
  Notify(TDataEvent::DataSetChanged);
}

// Puts a placeholder row of nulls at `position`, so that current_ refers to a real row during the
// insert. Input collects in buffer_ until Post moves it into that row; Cancel takes the
// placeholder out again.
void TSQLQuery::StartRow(size_t position) {
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(position),
               std::make_unique<Row>(Row{std::vector<TValue>(fields_.size()), false}));
  current_ = position;
  buffer_.assign(fields_.size(), TValue{});
  state_ = TDataSetState::dsInsert;
  modified_ = false;
  Notify(TDataEvent::StateChanged);
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::Edit() {
  CheckActive();
  if (state_ != TDataSetState::dsBrowse) return;
  CheckWritable();
  if (rows_.empty()) {
    bof_ = false;
    eof_ = true;
    StartRow(0);
    return;
  }
  // The row keeps its stored values during the edit: Post logs them as the old values, and Cancel
  // only has to drop the copy.
  buffer_ = rows_[current_]->values;
  state_ = TDataSetState::dsEdit;
  Notify(TDataEvent::StateChanged);
}

void TSQLQuery::Insert() {
  CheckActive();
  CheckBrowseMode();
  CheckWritable();
  // The position is read after settling, because cancelling an earlier insert removes a row and
  // can move current_.
  StartRow(rows_.empty() ? 0 : current_);
}

// Lets bound controls hand over text they have not written yet. This can set modified_, so
// CheckBrowseMode calls it before testing that flag.
void TSQLQuery::UpdateRecord() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    Notify(TDataEvent::UpdateRecord);
}

void TSQLQuery::Post() {
  CheckActive();
  UpdateRecord();
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  Row& row = *rows_[current_];
  // A row has at most one entry in the log. Posting 1 to 2 and then 2 to 3 leaves one entry with
  // old value 1, which sees 3 through its row pointer; a new row edited again stays an insert.
  // This must precede the overwriting of row.values, which it copies.
  if (!row.logged) {
    if (state_ == TDataSetState::dsInsert) {
      log_.push_back({TUpdateKind::ukInsert, &row, {}});
    } else {
      log_.push_back({TUpdateKind::ukModify, &row, row.values});
    }
    row.logged = true;
  }
  row.values = std::move(buffer_);
  buffer_.clear();
  state_ = TDataSetState::dsBrowse;
  Notify(TDataEvent::StateChanged);
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::RemoveCurrentRow() {
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(current_));
  // The following row becomes current, or the new last one: removing index 2 of three rows leaves
  // current_ at 1.
  if (current_ >= rows_.size()) current_ = rows_.empty() ? 0 : rows_.size() - 1;
  if (rows_.empty()) bof_ = eof_ = true;
}

void TSQLQuery::Cancel() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  if (state_ == TDataSetState::dsInsert) RemoveCurrentRow();
  buffer_.clear();
  state_ = TDataSetState::dsBrowse;
  Notify(TDataEvent::StateChanged);
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::CheckBrowseMode() {
  CheckActive();
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  UpdateRecord();
  // Post and Cancel leave modified_ as it is, so after an earlier change even an untouched edit is
  // posted here.
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

void TSQLQuery::Delete() {
  CheckActive();
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  // Does nothing in browse state; in edit state it drops the copy, so the stored values are the
  // ones logged.
  Cancel();
  if (rows_.empty()) throw EDatabaseError("Operation cannot be performed on an empty dataset");
  CheckWritable();
  // Leaves a null pointer in rows_ until RemoveCurrentRow erases it. The local owner keeps the
  // address valid for the log search, and frees a row whose insert is simply forgotten.
  std::unique_ptr<Row> row = std::move(rows_[current_]);
  const auto entry =
      std::find_if(log_.begin(), log_.end(), [&](const LogEntry& e) { return e.row == row.get(); });
  if (entry == log_.end()) {
    log_.push_back({TUpdateKind::ukDelete, row.get(), row->values});
    deletedRows_.push_back(std::move(row));
  } else if (entry->kind == TUpdateKind::ukInsert) {
    log_.erase(entry);  // never written: nothing to delete
  } else {
    // The entry keeps the old values from before the first edit.
    entry->kind = TUpdateKind::ukDelete;
    deletedRows_.push_back(std::move(row));
  }
  RemoveCurrentRow();
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::CancelUpdates() {
  if (!Active()) return;
  Cancel();
  // Newest first: rows logged as deleted in the order A, B come back as B, A.
  for (auto entry = log_.rbegin(); entry != log_.rend(); ++entry) {
    Row* row = entry->row;
    row->logged = false;
    if (entry->kind == TUpdateKind::ukModify) row->values = entry->oldValues;
    if (entry->kind == TUpdateKind::ukDelete) {
      // Deleted rows come back at the end: their places are not kept.
      row->values = entry->oldValues;
      // The search succeeds because Delete stores the row with every ukDelete entry, and
      // ApplyUpdates clears deletedRows_ only together with the last entry.
      const auto held = std::find_if(deletedRows_.begin(), deletedRows_.end(),
                                     [&](const auto& r) { return r.get() == row; });
      rows_.push_back(std::move(*held));
      deletedRows_.erase(held);
    }
    if (entry->kind == TUpdateKind::ukInsert) {
      rows_.erase(
          std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.get() == row; }));
    }
  }
  log_.clear();
  if (current_ >= rows_.size()) current_ = rows_.empty() ? 0 : rows_.size() - 1;
  Notify(TDataEvent::DataSetChanged);
}

// Copies the log in order. Inserts have no old values; a deleted row's values are still readable
// because deletedRows_ holds it.
std::vector<TSQLQuery::TPendingUpdate> TSQLQuery::PendingUpdates() const {
  std::vector<TPendingUpdate> pending;
  for (const LogEntry& entry : log_)
    pending.push_back({entry.kind, entry.row->values, entry.oldValues});
  return pending;
}
