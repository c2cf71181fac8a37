#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/data/change_log.h"
#include "lib/data/data_set_state.h"
#include "lib/data/data_source.h"
#include "lib/data/field.h"
#include "lib/data/param_marks.h"
#include "lib/data/params.h"
#include "lib/data/row_cache.h"
#include "lib/data/statement.h"
#include "lib/data/table_key.h"
#include "lib/data/write_back_statement.h"

class TSQLite3Connection;
class TSQLTransaction;

// An SQL statement on a connection and transaction, and, opened on a select,
// the browse record set of its rows.
//
// As a statement: the SQL text's parameter marks become parameters; ExecSQL
// prepares once (connecting and starting the transaction when needed), binds
// the parameters by mark position and runs the statement once.
//
// As a record set: Open runs the select, creates a field per column and reads
// rows lazily into a row cache. The current row is shown and edited by bound
// controls through data sources; edits stay in memory, and each posted row
// gets one entry in the change log until ApplyUpdates writes the log back
// with generated statements. The states are in data/data_set_state.h.
//
// Invariants: the prepared statements (the own one and the write-back
// statements) are on the connection set by SetDatabase and registered
// nowhere; Close releases the write-back statements, UnPrepare the own one.
// While open: State() != dsInactive; in edit and insert state editBuffer_
// holds the current row's values being edited.
class TSQLQuery {
 public:
  static constexpr int kPacketRecords = TRowCache::kPacketRecords;

  TSQLQuery();
  // Closes, finalizes its statements and detaches from connection,
  // transaction and data sources.
  ~TSQLQuery();
  TSQLQuery(const TSQLQuery&) = delete;
  TSQLQuery& operator=(const TSQLQuery&) = delete;

  // Changing the connection finalizes the statements prepared on the old one.
  void SetDatabase(TSQLite3Connection* database);
  void SetTransaction(TSQLTransaction* transaction);

  // The SQL text. Changing it finalizes a prepared statement and rebuilds the
  // parameter list from the text's marks.
  class TSQLText {
   public:
    void Clear() { SetText({}); }
    void SetText(std::string text);
    const std::string& Text() const { return text_; }

   private:
    friend class TSQLQuery;
    explicit TSQLText(TSQLQuery& owner) : owner_(owner) {}
    TSQLQuery& owner_;
    std::string text_;
  };
  TSQLText SQL;

  // By name, ignoring ASCII case; throws 'Parameter "name" not found'.
  TParam& ParamByName(std::string_view name) { return params_.ParamByName(name); }

  bool Prepared() const { return statement_.Prepared(); }
  // Finalizes the own statement; the write-back statements stay.
  void UnPrepare() { statement_.Finalize(); }
  // Prepares when needed, binds the parameters and runs the statement once.
  // A write refused for a stale snapshot runs once more after the
  // connection has let the snapshot go.
  void ExecSQL();
  // The rows the last ExecSQL inserted, updated or deleted; -1 when it ran no
  // such statement or failed.
  int RowsAffected() const { return rowsAffected_; }

  // ---- Record set ----
  // Nothing when open; a failed open leaves it closed.
  void Open();
  // Drops a pending edit, the rows and the change log; finalizes the select
  // and releases the write-back statements. Nothing when closed.
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }
  bool Bof() const { return rows_.Bof(); }
  bool Eof() const { return rows_.Eof(); }
  bool IsEmpty() const { return rows_.Empty(); }
  // 1-based position of the current row; 0 when there is none.
  int RecNo() const { return rows_.Empty() ? 0 : static_cast<int>(rows_.Current()) + 1; }
  // The rows held: read so far plus inserted.
  int RecordCount() const { return static_cast<int>(rows_.Count()); }
  bool CanModify() const { return Active() && writable_; }
  const std::string& TableName() const { return tableName_; }
  // The index whose columns are exactly the primary key; empty without one.
  const std::string& PrimaryIndexName() const { return key_.primaryIndex; }

  size_t FieldCount() const { return fields_.size(); }
  TField& Field(size_t index) { return *fields_[index]; }
  // By name, ignoring ASCII case; throws "Field not found : "name"" when absent.
  TField& FieldByName(std::string_view name);

  // Moves settle the current row first, then move one row; a move that finds
  // no row sets Bof (back) or Eof (forward) and keeps the current row.
  void Next();
  void Prior();
  void First();
  void Last();

  // ---- Finding a row ----
  // Whether every row of the select has been read.
  bool AllRowsRead() const { return rows_.AllFetched(); }
  // The held row at `position` (0-based, below RecordCount()) as it is
  // stored: a current row being edited holds its values from before the edit.
  const TRow& Row(size_t position) const { return rows_.Row(position); }
  // The rowid the current row was read with: what names it in the file
  // whatever its values. None without a current row, for a row started in
  // the record set, or when the table has no rowid (WITHOUT ROWID).
  std::optional<std::int64_t> CurrentRowId() const {
    return rows_.Empty() ? std::nullopt : rows_.RowIdAt(rows_.Current());
  }
  // Reads the next packet of rows; returns how many were added, 0 once every
  // row has been read. Nothing settles or moves.
  int FetchMore();
  // Makes `row` current as moves with the arrows would: the current row
  // settles first, Bof and Eof are cleared, and the bound controls show the
  // row. Nothing moves when the settling fails or `row` is the current row
  // (which then does not settle either), nor when settling removed `row`.
  void MoveToRow(const TRow* row);

  // Enters edit state on the current row; on an empty record set appends a
  // row in insert state instead. Nothing unless in browse state.
  void Edit();
  // Settles the current row, then starts an empty row before it, in insert state.
  void Insert();
  // Gathers the bound controls' texts, stores the row and logs it once.
  void Post();
  // Drops the current row's changes; a row being inserted is removed.
  void Cancel();
  // Settles, then removes the current row and logs its deletion.
  void Delete();
  // Settling: in edit or insert state, gather the texts, then post when the
  // modified flag is set and cancel otherwise. Nothing in browse state.
  void CheckBrowseMode();
  bool Modified() const { return modified_; }

  // Writes the change log back with generated statements (where-key-only
  // updates), each kind generated once per opening. Entries leave the log as
  // they succeed; the first failing one ends the write-back with EUpdateError.
  // The current row is restored either way.
  void ApplyUpdates();
  // Drops the current row's unposted changes and the change log without
  // writing them. The bound controls' unsaved texts are not gathered, so a
  // text that is not a value of its field cannot fail it. Nothing when closed.
  void CancelUpdates();

  struct TPendingUpdate {
    TUpdateKind kind;
    std::vector<TValue> values;     // the row as it is now
    std::vector<TValue> oldValues;  // the row as the database holds it (modify, delete)
  };
  std::vector<TPendingUpdate> PendingUpdates() const;

  // Resets the select so that it holds no read: the rows held stay, and the
  // next move that needs more rows runs it again and reads the rows whose
  // keys were not read yet. The connection calls it after an I/O error or a stale snapshot.
  void StopFetching();

  // ---- For fields and data sources ----
  const TValue& FieldValue(int index) const;
  void SetFieldValue(int index, TValue value);
  void AttachDataSource(TDataSource* source);
  void DetachDataSource(TDataSource* source);

 private:
  void SqlChanged();
  void EnsureConnection();
  void Prepare();
  // The SQL text with "?" for its marks, trailing blanks cut; throws when
  // nothing is left.
  std::string_view PositionalSqlText() const;
  void Bind();
  void CheckActive() const;
  void CheckWritable() const;
  bool Editing() const;
  // Rows are read inside the transaction: one that SQLite ended after a
  // fault is begun again before the select runs on.
  void BeginBeforeReading();

  void CreateFields(bool onFirstRow);
  // On the empty row just made current.
  void EnterInsertState();
  void ReleaseWriteBack();
  void WriteEntry(const TChangeLog::TEntry& entry);
  // Tells the bound controls to write their unsaved texts into the fields.
  void UpdateRecord();
  void Notify(TDataEvent event, TField* field = nullptr);

  TSQLite3Connection* database_ = nullptr;
  TSQLTransaction* transaction_ = nullptr;
  TParamMarks marks_;
  TParams params_;
  TStatement statement_;
  int rowsAffected_ = -1;

  TDataSetState state_ = TDataSetState::dsInactive;
  bool writable_ = false;
  std::string tableName_;
  // Its rowidName is the one the open select reads, and empty when it reads
  // none (see Open).
  TTableKey key_;
  std::vector<std::unique_ptr<TField>> fields_;
  TRowCache rows_;
  bool modified_ = false;
  std::vector<TValue> editBuffer_;
  TChangeLog changes_;
  std::array<TWriteBackStatement, 3> writeBack_;  // by TUpdateKind
  std::vector<TDataSource*> dataSources_;
  int notificationsHeld_ = 0;
};
