/*
 * Writes one SQLite value as text by its storage type, so that the integer 7030, the real 7030.0
 * and the text '7030' look different.
 */
#include "lib/restore/sql_literal.h"

#include <charconv>
#include <cstdio>

std::string SqlLiteral(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_value_int64(value));
    case SQLITE_FLOAT: {
      char text[32];
      const auto end = std::to_chars(text, text + sizeof text, sqlite3_value_double(value)).ptr;
      // to_chars writes no terminator, so its end pointer sets the length. 6378137.0 comes out as
      // "6378137" and needs the ".0"; 1e+20 does not.
      std::string number(text, end);
      // A whole REAL shows its type, as SQLite's quote() does.
      if (number.find_first_of(".eEni") == std::string::npos) number += ".0";
      return number;
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      std::string quoted = "'";
      for (int index = 0; index < sqlite3_value_bytes(value); ++index) {
        // Unsigned, because a UTF-8 byte from 0x80 up could be negative as a char and would then
        // be escaped as a control byte.
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x20 || byte == 0x7f) {
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
          quoted += escaped;
        } else if (text[index] == '\\') {
          quoted += "\\\\";  // so that a backslash never reads as the start of an escape
        } else {
          quoted += text[index] == '\'' ? std::string("''") : std::string(1, text[index]);
        }
      }
      return quoted + "'";
    }
    case SQLITE_BLOB: {
      // An empty blob may give a null pointer here, but its length of 0 skips the loop and the
      // result is X''.
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(value));
      std::string hex = "X'";
      for (int index = 0; index < sqlite3_value_bytes(value); ++index) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", bytes[index]);
        hex += pair;
      }
      return hex + "'";
    }
    default:
      return "NULL";
  }
}
