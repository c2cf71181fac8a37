// TSQLQuery as a record set: opening, fields, key columns, fetching, closing.
#include <sqlite3.h>

#include "data/ascii_case.h"
#include "data/data_source.h"
#include "data/database_error.h"
#include "data/sql_query.h"
#include "data/sqlite3_connection.h"
#include "data/statement_text.h"

namespace {

using TResultRows = std::vector<std::vector<std::string>>;

// Runs `sql` with sqlite3_exec and collects its rows as texts (null as "").
TResultRows QueryRows(sqlite3* handle, const std::string& sql) {
  TResultRows rows;
  auto collect = [](void* out, int count, char** values, char**) {
    auto& table = *static_cast<TResultRows*>(out);
    table.emplace_back();
    for (int i = 0; i < count; ++i) table.back().emplace_back(values[i] ? values[i] : "");
    return 0;
  };
  char* error = nullptr;
  if (sqlite3_exec(handle, sql.c_str(), collect, &rows, &error) != SQLITE_OK) {
    // The message from sqlite3_exec belongs to the caller and has to be freed; sqlite3_errmsg
    // reads the connection's own text, so it still works afterwards.
    sqlite3_free(error);
    throw EDatabaseError(sqlite3_errmsg(handle));
  }
  return rows;
}

}  // namespace

void TSQLQuery::Open() {
  if (Active()) return;
  if (StatementKindOf(SQL.Text()) != TStatementKind::Select)
    throw EDatabaseError("Cannot open a non-select statement");
  try {
    Prepare();
    const std::optional<std::string> table = SingleTableOfSelect(SQL.Text());
    writable_ = table.has_value();
    tableName_ = table.value_or("");
    // Has to come before CreateFields, which marks the key fields from keyColumns_.
    if (writable_) FindKeyColumns();
    Bind();
    // Steps to the first row before the fields exist, because columns without a declared type take
    // theirs from it. pendingRow_ records that this row is reached but not loaded, so FetchPacket
    // loads it without stepping past it.
    pendingRow_ = Step();
    allFetched_ = !pendingRow_;
    CreateFields(pendingRow_);
    FetchPacket();
  } catch (...) {
    // The state is not dsBrowse yet, so Close() would return without doing anything; the cleanup
    // happens here instead.
    fields_.clear();
    rows_.clear();
    UnPrepare();
    throw;
  }
  current_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
  modified_ = false;
  state_ = TDataSetState::dsBrowse;
  Notify(TDataEvent::ActiveChanged);
}

void TSQLQuery::FindKeyColumns() {
  sqlite3* handle = database_->Handle();
  keyColumns_.clear();
  primaryIndex_.clear();
  // Columns of a composite key carry their position in the key (1, 2, ...);
  // every one of them belongs to the key.
  for (const auto& column : QueryRows(handle, "PRAGMA table_info(" + tableName_ + ");")) {
    // In a table_info row, index 1 is the column name and index 5 its place in the primary key,
    // with 0 for columns outside it.
    if (column.size() >= 6 && !column[5].empty() && column[5] != "0")
      keyColumns_.push_back(column[1]);
  }
  for (const auto& index : QueryRows(handle, "PRAGMA index_list(" + tableName_ + ");")) {
    if (index.size() < 2) continue;
    std::vector<std::string> columns;
    for (const auto& info :
         QueryRows(handle, "PRAGMA index_info(" + QuoteIdentifier(index[1]) + ");")) {
      if (info.size() >= 3) columns.push_back(info[2]);
    }
    // Matches only an index that lists the key columns in the same order as keyColumns_; a table
    // without a key leaves primaryIndex_ empty.
    if (!keyColumns_.empty() && columns == keyColumns_) primaryIndex_ = index[1];
  }
}

void TSQLQuery::CreateFields(bool hasFirstRow) {
  fields_.clear();
  const int count = sqlite3_column_count(statement_);
  for (int i = 0; i < count; ++i) {
    // Null for an expression such as count(*), which has no declared type.
    const char* declared = sqlite3_column_decltype(statement_, i);
    TFieldKind kind = FieldKindOfDeclaredType(declared != nullptr ? declared : "");
    if (kind.type == TFieldType::ftUnknown) {
      // The storage class can only be read while the statement stands on a row, hence 0 for an
      // empty result.
      kind.type = FieldTypeOfStorageClass(hasFirstRow ? sqlite3_column_type(statement_, i) : 0);
      // TDBEdit takes this size as its length limit when none is set.
      if (kind.type == TFieldType::ftString) kind.size = 255;
    }
    auto field = std::make_unique<TField>(*this, i, sqlite3_column_name(statement_, i), kind);
    for (const std::string& key : keyColumns_) {
      if (SameNameIgnoringAsciiCase(key, field->FieldName())) field->ProviderFlags |= pfInKey;
    }
    fields_.push_back(std::move(field));
  }
}

TSQLQuery::Row TSQLQuery::LoadCurrentRow() const {
  Row row;
  row.values.reserve(fields_.size());
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    const TFieldType type = fields_[i]->DataType();
    // Read before the getters below, since the reported type is undefined once a getter has
    // converted the value. Apart from null, the field's type chooses the getter: an integer 3
    // under a float field is loaded as 3.0.
    const int storage = sqlite3_column_type(statement_, i);
    if (storage == SQLITE_NULL) {
      row.values.emplace_back();
    } else if (IsFloatKind(type)) {
      row.values.emplace_back(sqlite3_column_double(statement_, i));
    } else if (type == TFieldType::ftLargeint) {
      row.values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement_, i)));
    } else if (IsIntegerKind(type)) {
      row.values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int(statement_, i)));
    } else if (type == TFieldType::ftBlob) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, i));
      row.values.emplace_back(TBlob{std::string(bytes, sqlite3_column_bytes(statement_, i))});
    } else {
      // Text is held whole, also beyond a field's width, so that writing it
      // back can never shorten a stored value.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, i));
      // The length is asked for after the text, so it counts the bytes of the converted form;
      // passing it keeps embedded zero bytes.
      row.values.emplace_back(std::string(text, sqlite3_column_bytes(statement_, i)));
    }
  }
  return row;
}

// Appends at most kPacketRecords rows and returns how many. A result of exactly that many rows
// fills the first packet without reaching the end; the next call steps once, sets allFetched_ and
// returns 0, which is why Next() tests the count.
int TSQLQuery::FetchPacket() {
  int added = 0;
  while (added < kPacketRecords) {
    if (!pendingRow_) {
      if (allFetched_) break;
      try {
        pendingRow_ = Step();
      } catch (const EDatabaseError&) {
        // A reset select would start again from its first row: stop fetching.
        allFetched_ = true;
        throw;
      }
      if (!pendingRow_) {
        allFetched_ = true;
        break;
      }
    }
    rows_.push_back(std::make_unique<Row>(LoadCurrentRow()));
    pendingRow_ = false;
    ++added;
  }
  return added;
}

// Gives up the rows not read yet and keeps those already held. The reset ends the select's read,
// and allFetched_ stops FetchPacket from stepping the statement again, which would start over at
// the first row.
void TSQLQuery::StopFetching() {
  if (!Active() || allFetched_) return;
  sqlite3_reset(statement_);
  pendingRow_ = false;
  allFetched_ = true;
}

void TSQLQuery::Close() {
  if (!Active()) return;
  state_ = TDataSetState::dsInactive;
  buffer_.clear();
  log_.clear();
  rows_.clear();
  deletedRows_.clear();
  // These were generated from this select's table and fields, so the next Open must not find them.
  insertStatement_ = {};
  updateStatement_ = {};
  deleteStatement_ = {};
  UnPrepare();
  modified_ = false;
  bof_ = eof_ = false;
  // The fields outlive this notification, so a handler that still holds a TField pointer can use
  // it; FieldValue already answers null.
  Notify(TDataEvent::ActiveChanged);
  fields_.clear();
}

// The result belongs to fields_ and is gone after Close(). If several columns share a name, the
// first one is found.
TField* TSQLQuery::FindField(std::string_view name) {
  for (const auto& field : fields_) {
    if (SameNameIgnoringAsciiCase(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

TField& TSQLQuery::FieldByName(std::string_view name) {
  if (TField* field = FindField(name)) return *field;
  throw EDatabaseError("Field not found : \"" + std::string(name) + "\"");
}

// Counts from 1, with 0 for no rows; a row being inserted is counted too.
int TSQLQuery::RecNo() const {
  return rows_.empty() ? 0 : static_cast<int>(current_) + 1;
}
