// The one way every program writes a text into a CSV field, and the import's
// reading of it back. RFC 4180 quoting: a field in double quotes, each quote
// in it doubled, when it holds a comma, a quote, CR or LF, is empty (so that
// an empty text is told from a missing value, which its writer leaves out)
// or has a blank or control byte at either end (which a spreadsheet would
// drop). A text a spreadsheet would run as a formula (its first character
// =, +, -, @, tab or CR, a plain number such as -5 aside) is defused: quoted
// and preceded by one '. So that the import gives every text back as it
// was, a text that begins with ' before such a character (after any number
// of ') is defused too: '=1 is written "''=1".
#pragma once

#include <string>
#include <string_view>

std::string CsvField(std::string_view text);

// A field's text as the import takes it: one leading ' removed when the
// ' (and any further ones) stand before =, +, -, @, tab or CR, so that
// "'=1+1" is =1+1 and "''=1" is '=1; any other text unchanged ('Hara'
// stays). The reverse of CsvField's defusing, for a text CsvField wrote.
std::string UndefusedCsvText(std::string_view field);
