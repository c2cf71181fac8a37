/*
 * Writes a text as a CSV field and takes the defusing ' off again. Both directions ask
 * QuotesBeforeFormula, so the writer adds a ' wherever the reader would remove one, and the text
 * comes back as it was. UndefusedCsvText expects the enclosing and doubled double quotes to be
 * undone already.
 */
#include "lib/cli/csv_field.h"

namespace {

bool IsFormulaStart(char c) {
  return std::string_view("=+-@\t\r").find(c) != std::string_view::npos;
}

// What a spreadsheet reads as a number: an optional sign, digits with an
// optional decimal point, an optional exponent.
bool IsPlainNumber(std::string_view text) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - start;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    // Digits on both sides of the point count together, so 5. and .5 are numbers and a lone . is
    // not.
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  // Anything left over makes it no number: -5+3 stops at the second sign and is defused.
  return at == text.size();
}

// The number of ' before the formula character `text` begins with once they
// are skipped; npos when it begins with none.
std::size_t QuotesBeforeFormula(std::string_view text) {
  const std::size_t quotes = text.find_first_not_of('\'');
  if (quotes == std::string_view::npos || !IsFormulaStart(text[quotes]))
    return std::string_view::npos;
  return quotes;
}

bool NeedsDefusing(std::string_view text) {
  const std::size_t quotes = QuotesBeforeFormula(text);
  // '-5 is defused although -5 is not: written as it stands, it would lose its own ' on the way
  // back.
  return quotes != std::string_view::npos && (quotes > 0 || !IsPlainNumber(text));
}

bool NeedsQuotes(std::string_view text) {
  if (text.empty()) return true;
  if (static_cast<unsigned char>(text.front()) < 33 || static_cast<unsigned char>(text.back()) < 33)
    return true;
  return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

std::string CsvField(std::string_view text) {
  const bool defused = NeedsDefusing(text);
  if (!defused && !NeedsQuotes(text)) return std::string(text);
  std::string quoted = defused ? "\"'" : "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string UndefusedCsvText(std::string_view field) {
  const std::size_t quotes = QuotesBeforeFormula(field);
  if (quotes == std::string_view::npos || quotes == 0) return std::string(field);
  return std::string(field.substr(1));
}
