#include "gui/window/ellipsoid_search.h"

#include <functional>
#include <set>
#include <string>

#include "lib/data/ascii_case.h"
#include "lib/data/sql_query.h"
#include "lib/rules/trim.h"

namespace {

// The text of a row's value: text as stored, integers in decimal (a CODE
// column may hold them); nothing for other values.
const std::string* TextOf(const TRow& row, int index, std::string& buffer) {
  const TValue& value = row[index];
  if (const auto* text = std::get_if<std::string>(&value)) return text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    buffer = std::to_string(*number);
    return &buffer;
  }
  return nullptr;
}

// The first row that `matches`, reading on a packet at a time as needed.
const TRow* FirstRow(TSQLQuery& records, const std::function<bool(const TRow&)>& matches) {
  size_t checked = 0;
  do {
    for (; checked < static_cast<size_t>(records.RecordCount()); ++checked) {
      if (matches(records.Row(checked))) return &records.Row(checked);
    }
  } while (records.FetchMore() > 0);
  return nullptr;
}

}  // namespace

const TRow* FindEllipsoid(TSQLQuery& records, const QString& text) {
  if (text.isEmpty()) return nullptr;
  const int code = records.FieldByName("CODE").Index();
  const int name = records.FieldByName("NAME").Index();
  const std::string wanted = text.toStdString();
  std::string buffer;
  const TRow* found = FirstRow(records, [&](const TRow& row) {
    const std::string* value = TextOf(row, code, buffer);
    return value != nullptr && SameNameIgnoringAsciiCase(*value, wanted);
  });
  if (found != nullptr) return found;
  return FirstRow(records, [&](const TRow& row) {
    const std::string* value = TextOf(row, name, buffer);
    return value != nullptr && QString::fromStdString(*value).contains(text, Qt::CaseInsensitive);
  });
}

QStringList CodesAndNamesRead(TSQLQuery& records) {
  const int code = records.FieldByName("CODE").Index();
  const int name = records.FieldByName("NAME").Index();
  QStringList texts;
  std::string buffer;
  for (int i = 0; i < records.RecordCount(); ++i) {
    for (int index : {code, name}) {
      const std::string* value = TextOf(records.Row(i), index, buffer);
      if (value != nullptr && !value->empty()) texts << QString::fromStdString(*value);
    }
  }
  texts.removeDuplicates();
  return texts;
}

std::map<std::string, std::string> NamesOfCodes(TSQLite3Connection& connection,
                                                TSQLTransaction& transaction,
                                                const std::vector<std::string>& codes) {
  std::map<std::string, std::string> names;
  if (codes.empty()) return names;
  // Each code through the index on CODE, when there is one: the code
  // itself (also as a number, which a column without a declared type may
  // hold), the code with blanks after it (the range up to the code followed
  // by "!", the first character above the blank), and every code that
  // begins with a blank. The blanks are trimmed below. Only digits reach the
  // text.
  std::set<std::string> wanted;
  std::string list = "CODE < '!'";
  for (const std::string& code : codes) {
    if (code.empty() || code.size() > 9 ||
        code.find_first_not_of("0123456789") != std::string::npos || !wanted.insert(code).second)
      continue;
    list += " OR CODE IN ('" + code + "'," + code + ") OR (CODE > '" + code + "' AND CODE < '" +
            code + "!')";
  }
  if (wanted.empty()) return names;
  TSQLQuery select;
  select.SetDatabase(&connection);
  select.SetTransaction(&transaction);
  select.SQL.SetText("SELECT CODE, NAME FROM ELLIPSOIDS WHERE " + list);
  select.Open();
  const int code = select.FieldByName("CODE").Index();
  const int name = select.FieldByName("NAME").Index();
  std::string codeBuffer, nameBuffer;
  for (int i = 0; i < select.RecordCount() || select.FetchMore() > 0; ++i) {
    const std::string* codeText = TextOf(select.Row(i), code, codeBuffer);
    if (codeText == nullptr || !wanted.contains(Trim(*codeText))) continue;
    const std::string* nameText = TextOf(select.Row(i), name, nameBuffer);
    names.emplace(Trim(*codeText), nameText != nullptr ? *nameText : std::string());
  }
  select.Close();
  return names;
}
