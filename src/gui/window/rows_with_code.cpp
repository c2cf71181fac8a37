#include "gui/window/rows_with_code.h"

#include <variant>

#include "gui/window/ellipsoid_sql.h"
#include "lib/data/sql_query.h"
#include "lib/figures/shortest_number.h"

namespace {

const std::string& TextAt(const TRow& row, int index) {
  static const std::string none;
  const auto* text = std::get_if<std::string>(&row[index]);
  return text != nullptr ? *text : none;
}

// The stored number in column `index` of the row as the list shows it: a
// double by the shortest text that gives it back, so that two rows that
// differ in the last bit read apart; anything else (NULL, a text, an
// integer, a blob) as its SQL literal, from column `index` + 4.
std::string ValueText(const TRow& row, int index) {
  const auto* number = std::get_if<double>(&row[index]);
  if (TextAt(row, index + 2) == "real" && number != nullptr) return ShortestText(*number);
  return TextAt(row, index + 4);
}

void OpenWithCode(TSQLQuery& statement, const char* sql, const std::string& code) {
  statement.Close();
  statement.SQL.Clear();
  statement.SQL.SetText(sql);
  statement.ParamByName("CODE").SetAsString(code);
  statement.Open();
}

}  // namespace

TRowsWithCode ReadRowsWithCode(TSQLQuery& statement, const std::string& code) {
  OpenWithCode(statement, kSelectRowsWithCode, code);
  TRowsWithCode rows;
  for (int i = 0; i < statement.RecordCount() || statement.FetchMore() > 0; ++i) {
    ++rows.count;
    if (i >= kListedEllipsoids) continue;
    const TRow& row = statement.Row(i);
    rows.first.push_back({TextAt(row, 0), ValueText(row, 1), ValueText(row, 2)});
  }
  statement.Close();
  return rows;
}

int CountRowsWithCode(TSQLQuery& statement, const std::string& code) {
  OpenWithCode(statement, kCountRowsWithCode, code);
  const TValue& value = statement.Row(0)[0];
  const auto* count = std::get_if<std::int64_t>(&value);
  const int result = count != nullptr ? static_cast<int>(*count) : 0;
  statement.Close();
  return result;
}
