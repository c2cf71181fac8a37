// The number format: the decimal and thousand separators that number texts are
// read and written with. Each separator is one character, held as its UTF-8
// bytes (a narrow no-break space is three bytes).
#pragma once

#include <string>

struct TFormatSettings {
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
};

// Reads the separators of the user's numeric locale (LC_ALL, LC_NUMERIC or
// LANG); "." and "," stand in for what the locale does not give.
TFormatSettings FormatSettingsFromUserLocale();

// The separators in force. They are fixed once at program start with
// SetFormatSettings and read-only afterwards; until then they are "." and ",".
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
