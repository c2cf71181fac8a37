#pragma once

#include <vector>

class TSQLQuery;
class TField;
class TDataSource;

// What a record set tells the links of its data sources.
enum class TDataEvent {
  ActiveChanged,   // opened or closed
  DataSetChanged,  // the current row changed as a whole: move, new row, post, cancel, write-back
  FieldChanged,    // one field of the current row got a new value
  StateChanged,    // entered or left edit or insert state
  UpdateRecord,    // gather: links write their unsaved texts into their fields
  RowsMayFollow,   // the end of the rows is no longer known: Eof went off, nothing else moved
};

// An observer of a data source; a bound control holds one.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  // Links to `source` (nullptr unlinks) and tells ActiveChanged.
  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  // The record set of the data source, or nullptr.
  TSQLQuery* DataSet() const;
  // True when linked to an open record set.
  bool Active() const;

  // `field` is set for FieldChanged only.
  virtual void DataEvent(TDataEvent event, TField* field) = 0;

 private:
  friend class TDataSource;
  TDataSource* source_ = nullptr;
};

// Connects a record set to the links of bound controls.
class TDataSource {
 public:
  TDataSource() = default;
  // Unlinks every link (the controls then show nothing) and the record set.
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  void SetDataSet(TSQLQuery* dataSet);
  TSQLQuery* DataSet() const { return dataSet_; }

  // With AutoEdit, a bound control's first change puts the record set into
  // edit state.
  bool AutoEdit = true;

  // Asks for edit state: a record set in browse state enters edit state (or
  // appends a row when it has none); one in edit or insert state keeps it.
  // Returns whether the record set is in edit or insert state afterwards.
  bool Edit();

  // Tells every link, in linking order.
  void Notify(TDataEvent event, TField* field);

 private:
  friend class TDataLink;
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);

  TSQLQuery* dataSet_ = nullptr;
  std::vector<TDataLink*> links_;
};
