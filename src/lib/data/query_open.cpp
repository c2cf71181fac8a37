// TSQLQuery as a record set: opening, fields, closing.
#include <sqlite3.h>

#include "lib/data/ascii_case.h"
#include "lib/data/database_error.h"
#include "lib/data/sql_query.h"
#include "lib/data/sqlite3_connection.h"
#include "lib/data/statement_text.h"

void TSQLQuery::Open() {
  if (Active()) return;
  if (StatementKindOf(SQL.Text()) != TStatementKind::Select)
    throw EDatabaseError("Cannot open a non-select statement");
  try {
    const std::optional<std::string> table = SingleTableOfSelect(SQL.Text());
    writable_ = table.has_value();
    tableName_ = table.value_or("");
    key_ = {};
    EnsureConnection();
    if (writable_) key_ = FindTableKey(database_->Handle(), tableName_);
    // The rowid is read beside the select's own columns, so that reading on
    // after a fault knows each row whatever its values (see TRowCache). A
    // select already at SQLite's column limit has no room for it: its rows
    // are then known by their key or values, as a table without a rowid's.
    UnPrepare();
    Prepare();
    if (!key_.rowidName.empty()) {
      if (sqlite3_column_count(statement_.Handle()) <
          sqlite3_limit(database_->Handle(), SQLITE_LIMIT_COLUMN, -1)) {
        statement_.Prepare(*database_, WithColumnBeforeFrom(PositionalSqlText(), key_.rowidName));
      } else {
        key_.rowidName.clear();
      }
    }
    Bind();
    const bool onFirstRow = statement_.Step();
    CreateFields(onFirstRow);
    std::vector<TFieldType> columnTypes;
    std::vector<size_t> keyColumns;
    for (size_t i = 0; i < fields_.size(); ++i) {
      columnTypes.push_back(fields_[i]->DataType());
      if ((fields_[i]->ProviderFlags & pfInKey) != 0) keyColumns.push_back(i);
    }
    rows_.Start(statement_, onFirstRow, std::move(columnTypes), std::move(keyColumns),
                !key_.rowidName.empty());
    rows_.FetchPacket();
  } catch (...) {
    fields_.clear();
    rows_.Clear();
    UnPrepare();
    throw;
  }
  rows_.First();
  modified_ = false;
  state_ = TDataSetState::dsBrowse;
  Notify(TDataEvent::ActiveChanged);
}

void TSQLQuery::CreateFields(bool onFirstRow) {
  sqlite3_stmt* select = statement_.Handle();
  fields_.clear();
  // The rowid read beside the columns is the last and no field.
  const int count = sqlite3_column_count(select) - (key_.rowidName.empty() ? 0 : 1);
  for (int i = 0; i < count; ++i) {
    const char* declared = sqlite3_column_decltype(select, i);
    TFieldKind kind = FieldKindOfDeclaredType(declared != nullptr ? declared : "");
    if (kind.type == TFieldType::ftUnknown) {
      kind.type = FieldTypeOfStorageClass(onFirstRow ? sqlite3_column_type(select, i) : 0);
      if (kind.type == TFieldType::ftString) kind.size = 255;
    }
    auto field = std::make_unique<TField>(*this, i, sqlite3_column_name(select, i), kind);
    for (const std::string& key : key_.columns) {
      if (SameNameIgnoringAsciiCase(key, field->FieldName())) field->ProviderFlags |= pfInKey;
    }
    fields_.push_back(std::move(field));
  }
}

void TSQLQuery::StopFetching() {
  if (!Active()) return;
  const bool wasEof = rows_.Eof();
  rows_.StopFetching();
  // Rows another program added may follow the last one read: Next is on.
  if (wasEof) Notify(TDataEvent::RowsMayFollow);
}

void TSQLQuery::ReleaseWriteBack() {
  for (TWriteBackStatement& statement : writeBack_) statement.Release();
}

void TSQLQuery::Close() {
  if (!Active()) return;
  state_ = TDataSetState::dsInactive;
  editBuffer_.clear();
  changes_.Clear();
  rows_.Clear();
  ReleaseWriteBack();
  UnPrepare();
  modified_ = false;
  Notify(TDataEvent::ActiveChanged);
  fields_.clear();
}

TField& TSQLQuery::FieldByName(std::string_view name) {
  for (const auto& field : fields_) {
    if (SameNameIgnoringAsciiCase(field->FieldName(), name)) return *field;
  }
  throw EDatabaseError("Field not found : \"" + std::string(name) + "\"");
}
