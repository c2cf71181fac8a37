// TSQLQuery as a record set: moving, editing, posting, the change log.
#include "lib/data/database_error.h"
#include "lib/data/sql_query.h"
#include "lib/data/sql_transaction.h"

void TSQLQuery::CheckActive() const {
  if (!Active()) throw EDatabaseError("Operation cannot be performed on an inactive dataset");
}

void TSQLQuery::CheckWritable() const {
  if (!writable_) throw EDatabaseError("Dataset is read-only.");
}

bool TSQLQuery::Editing() const {
  return state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
}

const TValue& TSQLQuery::FieldValue(int index) const {
  // Static, because the function returns a reference that must outlive the call.
  static const TValue kNull;
  if (Editing()) return editBuffer_[index];
  if (!Active() || rows_.Empty()) return kNull;
  return rows_.CurrentRow()[index];
}

// Changes the edit buffer only. The cached row keeps its values until Post, so Cancel can simply
// drop the buffer.
void TSQLQuery::SetFieldValue(int index, TValue value) {
  if (!Editing()) throw EDatabaseError("Not in insert or edit mode");
  editBuffer_[index] = std::move(value);
  modified_ = true;
  Notify(TDataEvent::FieldChanged, fields_[index].get());
}

void TSQLQuery::Next() {
  CheckActive();
  CheckBrowseMode();
  BeginBeforeReading();
  rows_.Next();
  Notify(TDataEvent::DataSetChanged);
}

// Next and Last may have to read further rows from the select, so a transaction is started first
// unless all rows have been fetched.
void TSQLQuery::BeginBeforeReading() {
  if (!rows_.AllFetched() && transaction_ != nullptr) transaction_->StartTransaction();
}

void TSQLQuery::Prior() {
  CheckActive();
  CheckBrowseMode();
  rows_.Prior();
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::First() {
  CheckActive();
  CheckBrowseMode();
  rows_.First();
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::Last() {
  CheckActive();
  CheckBrowseMode();
  BeginBeforeReading();
  rows_.Last();
  Notify(TDataEvent::DataSetChanged);
}

// The caller must have put the empty row into the cache already; this gives the buffer one null
// per field.
void TSQLQuery::EnterInsertState() {
  editBuffer_.assign(fields_.size(), TValue{});
  state_ = TDataSetState::dsInsert;
  modified_ = false;
  Notify(TDataEvent::StateChanged);
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::Edit() {
  CheckActive();
  if (state_ != TDataSetState::dsBrowse) return;
  CheckWritable();
  if (rows_.Empty()) {
    rows_.AppendNewRow();
    EnterInsertState();
    return;
  }
  // modified_ keeps its value here, so after an earlier change CheckBrowseMode posts even an
  // untouched edit.
  editBuffer_ = rows_.CurrentRow();
  state_ = TDataSetState::dsEdit;
  Notify(TDataEvent::StateChanged);
}

void TSQLQuery::Insert() {
  CheckActive();
  CheckBrowseMode();
  CheckWritable();
  // An empty cache has no current index, so the row goes in at 0.
  rows_.InsertRow(rows_.Empty() ? 0 : rows_.Current());
  EnterInsertState();
}

void TSQLQuery::UpdateRecord() {
  if (Editing()) Notify(TDataEvent::UpdateRecord);
}

void TSQLQuery::Post() {
  CheckActive();
  UpdateRecord();
  // Checked after gathering, because a link's handler may itself have ended the edit.
  if (!Editing()) return;
  TRow& row = rows_.CurrentRow();
  // Must come before the assignment below, since LogPost copies the row as its old values.
  changes_.LogPost(row, state_ == TDataSetState::dsInsert);
  row = std::move(editBuffer_);
  editBuffer_.clear();
  state_ = TDataSetState::dsBrowse;
  Notify(TDataEvent::StateChanged);
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::Cancel() {
  if (!Editing()) return;
  // The returned row is discarded and thereby freed. It was never posted, so the log has no entry
  // to remove.
  if (state_ == TDataSetState::dsInsert) rows_.TakeCurrentRow();
  editBuffer_.clear();
  state_ = TDataSetState::dsBrowse;
  Notify(TDataEvent::StateChanged);
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::CheckBrowseMode() {
  CheckActive();
  if (!Editing()) return;
  // Gathering comes before the test of modified_, because a link that writes its text into a field
  // sets that flag.
  UpdateRecord();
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
  // Drops a running edit, so the deletion logs the cached row and not the buffer; in browse state
  // it does nothing.
  Cancel();
  if (rows_.Empty()) throw EDatabaseError("Operation cannot be performed on an empty dataset");
  CheckWritable();
  // Ownership passes from the cache to the log, which either holds the row for a later revert or,
  // for an unwritten insert, lets it go.
  changes_.LogDelete(rows_.TakeCurrentRow());
  Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::CancelUpdates() {
  if (!Active()) return;
  // A new row that was not posted has no log entry, so Revert alone would leave it in the cache.
  Cancel();
  changes_.Revert(rows_);
  // Revert can take rows out of the cache, which may leave the cursor beyond the last one.
  rows_.KeepCursorInRange();
  Notify(TDataEvent::DataSetChanged);
}

// Lists the changes in the order ApplyUpdates writes them. The row of a delete entry can still be
// read here because the log holds it.
std::vector<TSQLQuery::TPendingUpdate> TSQLQuery::PendingUpdates() const {
  std::vector<TPendingUpdate> pending;
  for (const TChangeLog::TEntry& entry : changes_.Entries())
    pending.push_back({entry.kind, *entry.row, entry.oldValues});
  return pending;
}
