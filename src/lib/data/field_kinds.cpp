/*
 * Derives a field kind from a column's declared type, or from a value's storage class. The
 * declared type is upper-cased and compared with an ordered prefix table, after which the text in
 * its brackets may supply a width or a scale. Malformed brackets lead to a default, not to an
 * error.
 */
#include "lib/data/field_kinds.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "lib/data/ascii_case.h"

namespace {

// The texts must be in upper case, because the declared type is upper-cased before the comparison.
struct Prefix {
  std::string_view text;
  TFieldType type;
};

// Searched from the top; the first prefix that matches decides.
constexpr Prefix kPrefixes[] = {
    {"INT", TFieldType::ftInteger},         {"LARGEINT", TFieldType::ftLargeint},
    {"WORD", TFieldType::ftWord},           {"SMALLINT", TFieldType::ftSmallint},
    {"BOOLEAN", TFieldType::ftBoolean},     {"REAL", TFieldType::ftFloat},
    {"FLOAT", TFieldType::ftFloat},         {"DOUBLE", TFieldType::ftFloat},
    {"TIMESTAMP", TFieldType::ftDateTime},  {"DATETIME", TFieldType::ftDateTime},
    {"DATE", TFieldType::ftDate},           {"TIME", TFieldType::ftTime},
    {"CURRENCY", TFieldType::ftCurrency},   {"VARCHAR", TFieldType::ftString},
    {"CHAR", TFieldType::ftString},         {"NUMERIC", TFieldType::ftBCD},
    {"DECIMAL", TFieldType::ftBCD},         {"TEXT", TFieldType::ftMemo},
    {"CLOB", TFieldType::ftMemo},           {"BLOB", TFieldType::ftBlob},
    {"NCHAR", TFieldType::ftFixedWideChar}, {"NVARCHAR", TFieldType::ftWideString},
    {"NCLOB", TFieldType::ftWideMemo},
};

// Also used when the brackets are not closed or hold no whole number.
constexpr int kDefaultWidth = 255;
constexpr int kMaxWidth = 8192;

// Strips spaces only; a tab stays and makes WholeNumber return -1.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The whole number in `text` after blanks are trimmed, or -1.
int WholeNumber(std::string_view text) {
  text = TrimBlanks(text);
  int value = -1;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so the end is checked as well:
  // "10,2" gives -1, not 10. Empty text and a number too large for int fail through ec.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return -1;
  return value;
}

// "VARCHAR(40)" gives 40, "VARCHAR(9000)" is cut to 8192, and "VARCHAR(10,2)" falls back to 255.
int TextWidth(std::string_view type) {
  const size_t open = type.find('(');
  if (open == std::string_view::npos) return kDefaultWidth;
  const size_t close = type.find(')', open + 1);
  if (close == std::string_view::npos) return kDefaultWidth;
  const int width = WholeNumber(type.substr(open + 1, close - open - 1));
  if (width < 0) return kDefaultWidth;
  return std::min(width, kMaxWidth);
}

// "NUMERIC(10,6)" gives 6. Without a comma the scale is 0; without a closing bracket the number
// runs to the end of the text. The -1 of an unreadable number is raised to 0.
int NumericScale(std::string_view type) {
  const size_t comma = type.find(',');
  if (comma == std::string_view::npos) return 0;
  const size_t close = type.find(')', comma + 1);
  const size_t end = close == std::string_view::npos ? type.size() : close;
  return std::max(0, WholeNumber(type.substr(comma + 1, end - comma - 1)));
}

}  // namespace

TFieldKind FieldKindOfDeclaredType(std::string_view declaredType) {
  const std::string upper = AsciiUpper(declaredType);
  for (const Prefix& prefix : kPrefixes) {
    if (!upper.starts_with(prefix.text)) continue;
    TFieldKind kind{prefix.type, 0};
    if (kind.type == TFieldType::ftString || kind.type == TFieldType::ftWideString ||
        kind.type == TFieldType::ftFixedWideChar) {
      kind.size = TextWidth(upper);
    } else if (kind.type == TFieldType::ftBCD && NumericScale(upper) > 4) {
      // "DECIMAL(10,4)" stays ftBCD, while "DECIMAL(10,5)" gets here.
      kind.type = TFieldType::ftFMTBcd;
    }
    return kind;
  }
  // No prefix fits, as with an empty type or "BIGINT": ftUnknown with size 0.
  return {};
}

TFieldType FieldTypeOfStorageClass(int storageClass) {
  switch (storageClass) {
    case SQLITE_INTEGER:
      return TFieldType::ftLargeint;
    case SQLITE_FLOAT:
      return TFieldType::ftFloat;
    case SQLITE_BLOB:
      return TFieldType::ftBlob;
    // Takes in SQLITE_TEXT, SQLITE_NULL and the 0 of a result without rows.
    default:
      return TFieldType::ftString;
  }
}

// Booleans count as integers. Date and time kinds are in neither this group nor that of
// IsFloatKind.
bool IsIntegerKind(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
    case TFieldType::ftLargeint:
      return true;
    default:
      return false;
  }
}

bool IsFloatKind(TFieldType type) {
  switch (type) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      return true;
    default:
      return false;
  }
}
