#include "gui/window/ellipsoid_search.h"

#include <functional>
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

std::map<std::string, std::string> NamesByCode(TSQLQuery& records) {
  while (records.FetchMore() > 0) {
  }
  const int code = records.FieldByName("CODE").Index();
  const int name = records.FieldByName("NAME").Index();
  std::map<std::string, std::string> names;
  std::string codeBuffer, nameBuffer;
  for (int i = 0; i < records.RecordCount(); ++i) {
    const std::string* codeText = TextOf(records.Row(i), code, codeBuffer);
    if (codeText == nullptr) continue;
    const std::string* nameText = TextOf(records.Row(i), name, nameBuffer);
    names.emplace(Trim(*codeText), nameText != nullptr ? *nameText : std::string());
  }
  return names;
}
