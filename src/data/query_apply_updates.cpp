// TSQLQuery as a record set: writing the change log back.
#include <algorithm>

#include "data/data_source.h"
#include "data/database_error.h"
#include "data/sql_query.h"

// Builds one statement for each kind of change and keeps it until Close() empties the slots; later
// entries of that kind only bind new values.
TSQLQuery::WriteBackStatement& TSQLQuery::StatementFor(const LogEntry& entry) {
  WriteBackStatement& slot = entry.kind == TUpdateKind::ukInsert   ? insertStatement_
                             : entry.kind == TUpdateKind::ukModify ? updateStatement_
                                                                   : deleteStatement_;
  if (slot.query) return slot;
  std::vector<TUpdateField> fields;
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields.push_back({fields_[i]->FieldName(), (fields_[i]->ProviderFlags & pfInKey) != 0,
                      std::holds_alternative<std::monostate>(entry.row->values[i])});
  }
  const TGeneratedStatement generated =
      entry.kind == TUpdateKind::ukInsert   ? GenerateInsert(tableName_, fields)
      : entry.kind == TUpdateKind::ukModify ? GenerateUpdate(tableName_, fields)
                                            : GenerateDelete(tableName_, fields);
  auto query = std::make_unique<TSQLQuery>();
  query->SetDatabase(database_);
  query->SetTransaction(transaction_);
  query->SQL.SetText(generated.sql);
  slot.query = std::move(query);
  slot.sources = generated.params;
  return slot;
}

void TSQLQuery::WriteEntry(const LogEntry& entry) {
  WriteBackStatement& statement = StatementFor(entry);
  for (size_t position = 0; position < statement.sources.size(); ++position) {
    const TParamSource& source = statement.sources[position];
    // After a field went from 5 to 7, a source marked old binds 5 and one not marked binds 7.
    statement.query->Params()[position].SetValue(source.old ? entry.oldValues[source.field]
                                                            : entry.row->values[source.field]);
  }
  statement.query->ExecSQL();
}

void TSQLQuery::ApplyUpdates() {
  CheckActive();
  // Settling first brings an edit in progress into the log, or drops it, before the writing
  // starts.
  CheckBrowseMode();
  // Rows are held by pointer, so the address still identifies the row if its index changes.
  const Row* remembered = rows_.empty() ? nullptr : rows_[current_].get();
  // Both handlers below keep the exception for later, so the matching decrement is reached after a
  // failure too.
  ++notificationsHeld_;
  size_t written = 0;
  bool databaseFailed = false;
  std::string databaseError;
  std::exception_ptr otherError;
  try {
    // Stops at the first failure: if the second of three entries fails, written is 1, the first
    // entry leaves the log and the other two stay for another attempt.
    for (; written < log_.size(); ++written) WriteEntry(log_[written]);
  } catch (const EDatabaseError& error) {
    databaseFailed = true;
    databaseError = error.what();
  } catch (...) {
    otherError = std::current_exception();
  }
  // Written entries leave the log at once, so no later write-back repeats them.
  for (size_t i = 0; i < written; ++i) log_[i].row->logged = false;
  log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(written));
  // Log entries point into these rows, so they are released only once no entry is left.
  if (log_.empty()) deletedRows_.clear();
  const auto at = std::find_if(rows_.begin(), rows_.end(),
                               [&](const auto& row) { return row.get() == remembered; });
  if (at != rows_.end()) current_ = static_cast<size_t>(at - rows_.begin());
  --notificationsHeld_;
  // Sent before the error is thrown, so a failure does not swallow the refresh that was held back.
  Notify(TDataEvent::DataSetChanged);
  if (databaseFailed)
    throw EUpdateError("An error occured while applying the updates in a record: " + databaseError);
  if (otherError) std::rethrow_exception(otherError);
}
