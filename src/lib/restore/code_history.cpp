/*
 * Collects one code's rows file by file, the safety copies first and the database itself last, so
 * the result is never empty. Each file gets its own read session in StateOf(), which turns an
 * SQLite error into that file's state, and the remaining files are still read.
 */
#include "lib/restore/code_history.h"

#include "lib/restore/sql_literal.h"
#include "lib/safety_copies/safety_copies.h"
#include "lib/user_database/code_form.h"
#include "lib/user_database/read_session.h"
#include "lib/user_database/stored_value.h"

namespace {

void ReadRows(const TPlainDatabase& file, const std::string& code, TCodeState& state) {
  TPlainStatement select(
      file, "SELECT NAME, A, INV_F, B FROM ELLIPSOIDS WHERE " + std::string(kCodeText) + " = ?1");
  select.BindText(1, TCodeForm(file).Stored(code));
  while (select.Step()) {
    // rows and keys grow together: the same index in both is the same row, with its columns in the
    // order of the SELECT.
    auto& row = state.rows.emplace_back();
    auto& keys = state.keys.emplace_back();
    for (int column = 0; column < 4; ++column) {
      sqlite3_value* value = sqlite3_column_value(select.Handle(), column);
      row.push_back(SqlLiteral(value));
      keys.push_back(StoredValueKey(value));
    }
  }
}

TCodeState StateOf(const std::string& path, const std::string& takenAt, const std::string& code) {
  TCodeState state{takenAt, path, "", false, {}, {}};
  try {
    if (takenAt.empty())
      ReadRows(TReadSession(path).File(), code, state);
    else
      ReadRows(TReadSession(path, TReadSession::TSafetyCopy{}).File(), code, state);
  } catch (const TSqliteError& error) {
    // An error after some rows were read must not leave a partial list that passes for the whole.
    state.rows.clear();
    state.keys.clear();
    state.unreadable = error.Text();
    state.locked = error.Locked();
  }
  return state;
}

}  // namespace

std::vector<TCodeState> CodeHistory(const std::string& database, const std::string& code) {
  std::vector<TCodeState> history;
  for (const TSafetyCopy& copy : SafetyCopiesOf(database))
    history.push_back(StateOf(copy.path, copy.takenAt, code));
  history.push_back(StateOf(database, "", code));
  return history;
}
