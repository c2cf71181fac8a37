/*
 * Turns an SQLite value into a byte string, a type digit followed by the raw content, so that two
 * values can be compared as plain strings.
 */
#include "lib/user_database/stored_value.h"

#include <cstring>

std::string StoredValueKey(sqlite3_value* value) {
  const int type = sqlite3_value_type(value);
  std::string key(1, char('0' + type));
  switch (type) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 number = sqlite3_value_int64(value);
      key.append(reinterpret_cast<const char*>(&number), sizeof number);
      break;
    }
    case SQLITE_FLOAT: {
      const double number = sqlite3_value_double(value);
      key.append(reinterpret_cast<const char*>(&number), sizeof number);
      break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const void* bytes =
          type == SQLITE_TEXT ? sqlite3_value_text(value) : sqlite3_value_blob(value);
      // An empty blob comes back as a null pointer: its key is the type digit alone, which still
      // differs from the digit of NULL.
      if (bytes != nullptr)
        key.append(static_cast<const char*>(bytes), std::size_t(sqlite3_value_bytes(value)));
      break;
    }
    default:
      break;
  }
  return key;
}
