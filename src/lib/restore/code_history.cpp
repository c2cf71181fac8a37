#include "lib/restore/code_history.h"

#include "lib/plain_sqlite/plain_sqlite.h"
#include "lib/restore/sql_literal.h"
#include "lib/safety_copies/safety_copies.h"

namespace {

void ReadRows(const TPlainDatabase& file, const std::string& code, TCodeState& state) {
  TPlainStatement select(file, "SELECT NAME, A, INV_F, B FROM ELLIPSOIDS WHERE CODE = ?1");
  select.BindText(1, code);
  while (select.Step()) {
    auto& row = state.rows.emplace_back();
    for (int column = 0; column < 4; ++column)
      row.push_back(SqlLiteral(sqlite3_column_value(select.Handle(), column)));
  }
}

TCodeState StateOf(const std::string& path, const std::string& takenAt, const std::string& code) {
  TCodeState state{takenAt, path, "", false, {}};
  try {
    if (takenAt.empty())
      ReadRows(TPlainDatabase(path, TPlainDatabase::TForReading{}), code, state);
    else
      ReadRows(TPlainDatabase(path, SQLITE_OPEN_READONLY), code, state);
  } catch (const TSqliteError& error) {
    state.rows.clear();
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
