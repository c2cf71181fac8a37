// TSQLQuery as a record set: writing the change log back.
#include "lib/data/database_error.h"
#include "lib/data/sql_query.h"

// Writes one change through the statement for its kind; the enum's value is the index into
// writeBack_. Text and preparation are checked separately, so a statement that already has its
// text is not generated again just to be prepared.
void TSQLQuery::WriteEntry(const TChangeLog::TEntry& entry) {
  TWriteBackStatement& statement = writeBack_[static_cast<size_t>(entry.kind)];
  if (!statement.Generated()) {
    std::vector<TUpdateField> fields;
    for (size_t i = 0; i < fields_.size(); ++i) {
      fields.push_back({fields_[i]->FieldName(), (fields_[i]->ProviderFlags & pfInKey) != 0,
                        std::holds_alternative<std::monostate>((*entry.row)[i])});
    }
    statement.Generate(entry.kind == TUpdateKind::ukInsert   ? GenerateInsert(tableName_, fields)
                       : entry.kind == TUpdateKind::ukModify ? GenerateUpdate(tableName_, fields)
                                                             : GenerateDelete(tableName_, fields));
  }
  if (!statement.Prepared()) {
    EnsureConnection();
    statement.Prepare(*database_);
  }
  statement.Run(entry);
}

void TSQLQuery::ApplyUpdates() {
  CheckActive();
  CheckBrowseMode();
  // Taken after settling, which can remove a new row that was current.
  const TRow* remembered = rows_.CurrentRowOrNull();
  ++notificationsHeld_;
  size_t written = 0;
  bool databaseFailed = false;
  std::string databaseError;
  // Errors are kept until the log is trimmed, the cursor put back and the links told, and only
  // then raised.
  std::exception_ptr otherError;
  try {
    // The count rises only after WriteEntry returns. If the third of five entries fails, written
    // is 2 and the failed entry becomes the first in the log.
    for (; written < changes_.Entries().size(); ++written) WriteEntry(changes_.Entries()[written]);
  } catch (const EDatabaseError& error) {
    databaseFailed = true;
    databaseError = error.what();
  } catch (...) {
    otherError = std::current_exception();
  }
  // Written entries leave the log at once, so no later write-back repeats them.
  changes_.DropWritten(written);
  rows_.MoveTo(remembered);
  --notificationsHeld_;
  Notify(TDataEvent::DataSetChanged);
  if (databaseFailed)
    throw EUpdateError("An error occured while applying the updates in a record: " + databaseError);
  if (otherError) std::rethrow_exception(otherError);
}
