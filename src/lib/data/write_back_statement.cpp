/*
 * Keeps one generated statement and runs it for change-log entries; the order is Generate,
 * Prepare, then Run for each entry, until Release.
 */
#include "lib/data/write_back_statement.h"

void TWriteBackStatement::Generate(const TGeneratedStatement& generated) {
  marks_ = ScanParamMarks(generated.sql);
  sources_ = generated.params;
  generated_ = true;
}

void TWriteBackStatement::Prepare(TSQLite3Connection& connection) {
  statement_.Prepare(connection, marks_.positionalSql);
}

void TWriteBackStatement::Run(const TChangeLog::TEntry& entry) {
  static const TValue kNull;
  std::vector<const TValue*> values;
  for (size_t param : marks_.markParams) {
    // A mark whose parameter has no source is bound to null.
    if (param >= sources_.size()) {
      values.push_back(&kNull);
    } else {
      const TParamSource& source = sources_[param];
      values.push_back(source.old ? &entry.oldValues[source.field] : &(*entry.row)[source.field]);
    }
  }
  statement_.Bind(values);
  // One step completes a write; the next Run's Bind resets the statement.
  statement_.Step();
}

void TWriteBackStatement::Release() {
  statement_.Finalize();
  marks_ = {};
  sources_.clear();
  generated_ = false;
}
