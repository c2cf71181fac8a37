#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_source.h"
#include "data/field.h"
#include "data/param_marks.h"
#include "data/params.h"
#include "data/update_sql.h"

struct sqlite3_stmt;
class TDataSource;
class TSQLite3Connection;
class TSQLTransaction;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TUpdateKind { ukModify, ukInsert, ukDelete };

// An SQL statement on a connection and transaction, and, opened on a select,
// the browse record set of its rows.
//
// As a statement: the SQL text's parameter marks become Params; ExecSQL
// prepares once (connecting and starting the transaction when needed), binds
// the parameters by mark position and runs the statement once.
//
// As a record set: Open prepares and runs the select, creates a field per
// column and fetches rows lazily, at most kPacketRecords at a time. The current
// row is shown and edited by bound controls through data sources; edits stay
// in memory and each posted row gets one entry in the change log until
// ApplyUpdates writes the log back with generated statements.
//
// Invariants while open: State() != dsInactive; rows_ holds the fetched rows in
// fetch order with inserted rows where they were started; current_ < rows_.size()
// unless the record set is empty; in edit and insert state buffer_ holds the
// current row's values being edited.
class TSQLQuery {
 public:
  static constexpr int kPacketRecords = 10;

  TSQLQuery();
  // Closes, finalizes its statement and detaches from connection, transaction
  // and data sources.
  ~TSQLQuery();
  TSQLQuery(const TSQLQuery&) = delete;
  TSQLQuery& operator=(const TSQLQuery&) = delete;

  void SetDatabase(TSQLite3Connection* database);
  TSQLite3Connection* Database() const { return database_; }
  void SetTransaction(TSQLTransaction* transaction);
  TSQLTransaction* Transaction() const { return transaction_; }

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

  TParams& Params() { return params_; }
  TParam& ParamByName(std::string_view name) { return params_.ParamByName(name); }

  void Prepare();
  void UnPrepare();
  bool Prepared() const { return statement_ != nullptr; }
  // Prepares when needed, binds the parameters and runs the statement once.
  void ExecSQL();
  // The rows the last ExecSQL inserted, updated or deleted; -1 when it ran no
  // such statement or failed.
  int RowsAffected() const { return rowsAffected_; }

  // ---- Record set ----
  void Open();
  // Drops a pending edit, the rows and the change log; finalizes the select
  // and releases the write-back statements. Nothing when closed.
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return rows_.empty(); }
  // 1-based position of the current row; 0 when there is none.
  int RecNo() const;
  // The rows held: fetched so far plus inserted.
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  bool CanModify() const { return Active() && writable_; }
  const std::string& TableName() const { return tableName_; }
  // The index whose columns are exactly the primary key; empty without one.
  const std::string& PrimaryIndexName() const { return primaryIndex_; }

  size_t FieldCount() const { return fields_.size(); }
  TField& Field(size_t index) { return *fields_[index]; }
  // By name, ignoring ASCII case; nullptr when absent.
  TField* FindField(std::string_view name);
  // As FindField; throws "Field not found : "name"" when absent.
  TField& FieldByName(std::string_view name);

  // Moves settle the current row first, then move one row; a move that finds
  // no row sets Bof (back) or Eof (forward) and keeps the current row.
  void Next();
  void Prior();
  void First();
  void Last();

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
  // Tells the bound controls to write their unsaved texts into the fields.
  void UpdateRecord();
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
    std::vector<TValue> oldValues;  // the row before its first change (modify)
  };
  std::vector<TPendingUpdate> PendingUpdates() const;

  // Ends the select's reading: rows not fetched yet stay unread until the
  // record set is opened again. The connection calls it after an I/O error.
  void StopFetching();

  // ---- For fields and data sources ----
  const TValue& FieldValue(int index) const;
  void SetFieldValue(int index, TValue value);
  void AttachDataSource(TDataSource* source);
  void DetachDataSource(TDataSource* source);

 private:
  struct Row {
    std::vector<TValue> values;
    bool logged = false;
  };
  struct LogEntry {
    TUpdateKind kind;
    Row* row;
    std::vector<TValue> oldValues;
  };
  struct WriteBackStatement {
    std::unique_ptr<TSQLQuery> query;
    std::vector<TParamSource> sources;
  };

  void SqlChanged();
  void EnsureConnection();
  void CheckActive() const;
  void CheckWritable() const;
  void Bind();
  // One sqlite3_step; returns true for a row, false when done; throws on error.
  bool Step();

  void FindKeyColumns();
  void CreateFields(bool hasFirstRow);
  Row LoadCurrentRow() const;
  // Fetches up to a packet of rows; returns how many were added.
  int FetchPacket();
  void RemoveCurrentRow();
  void StartRow(size_t position);
  void Notify(TDataEvent event, TField* field = nullptr);

  WriteBackStatement& StatementFor(const LogEntry& entry);
  void WriteEntry(const LogEntry& entry);

  TSQLite3Connection* database_ = nullptr;
  TSQLTransaction* transaction_ = nullptr;
  TParamMarks marks_;
  TParams params_;
  sqlite3_stmt* statement_ = nullptr;
  int rowsAffected_ = -1;

  TDataSetState state_ = TDataSetState::dsInactive;
  bool writable_ = false;
  std::string tableName_;
  std::string primaryIndex_;
  std::vector<std::string> keyColumns_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::vector<std::unique_ptr<Row>> deletedRows_;
  size_t current_ = 0;
  bool bof_ = false;
  bool eof_ = false;
  bool pendingRow_ = false;  // statement_ stands on a row not yet loaded into rows_
  bool allFetched_ = false;
  bool modified_ = false;
  std::vector<TValue> buffer_;
  std::vector<LogEntry> log_;
  WriteBackStatement insertStatement_, updateStatement_, deleteStatement_;
  std::vector<TDataSource*> dataSources_;
  int notificationsHeld_ = 0;
};
