#pragma once

#include <string_view>

enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBlob,
  ftMemo,
  ftLargeint,
  ftFixedWideChar,
  ftWideString,
  ftWideMemo,
  ftFMTBcd,
};

// The field kind and width that a column's declared type gives.
struct TFieldKind {
  TFieldType type = TFieldType::ftUnknown;  // ftUnknown: the type names no kind
  int size = 0;                             // width in bytes of the text kinds
};

// Kind from the first of a fixed list of prefixes that the upper-cased
// declared type begins with ("INT" before "LARGEINT", "DATETIME" before
// "DATE"). Text kinds take the width "(n)" (255 without one, at most 8192);
// a numeric type with a scale above 4, "(p,s)", is an ftFMTBcd.
TFieldKind FieldKindOfDeclaredType(std::string_view declaredType);

// The kind of a column that its declared type leaves open, from the storage
// class (SQLITE_INTEGER, ...) of its first value; 0 when there is no row.
TFieldType FieldTypeOfStorageClass(int storageClass);

bool IsIntegerKind(TFieldType type);
bool IsFloatKind(TFieldType type);
