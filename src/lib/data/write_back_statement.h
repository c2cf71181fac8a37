// A generated statement that writes one kind of change-log entry back.
#pragma once

#include <vector>

#include "lib/data/change_log.h"
#include "lib/data/param_marks.h"
#include "lib/data/statement.h"
#include "lib/data/update_sql.h"

class TSQLite3Connection;

// Generated once, prepared when needed, run once per entry. Its text is read
// as every statement text is: its marks become "?", so that a table name in
// the text reaches SQLite as it did in the select the entries come from.
class TWriteBackStatement {
 public:
  bool Generated() const { return generated_; }
  // Keeps `generated` as this statement's text and the sources of its values.
  void Generate(const TGeneratedStatement& generated);
  bool Prepared() const { return statement_.Prepared(); }
  // Prepares the generated text on the connection's open handle.
  void Prepare(TSQLite3Connection& connection);
  // Binds the values of `entry` and runs the prepared statement once.
  void Run(const TChangeLog::TEntry& entry);
  // Finalizes the statement and forgets the text.
  void Release();

 private:
  bool generated_ = false;
  TParamMarks marks_;
  std::vector<TParamSource> sources_;  // per parameter of marks_.names, in order
  TStatement statement_;
};
