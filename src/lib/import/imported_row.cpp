/*
 * Turns CSV text into rows ready to be stored, or into the reason why not. ReadHeader comes first:
 * it maps the header's names to column positions, which ApplyNewEntryRules then uses to pick the
 * fields out of a data record. Both stop at the first rule broken and return either a result or a
 * refusal, not both. No state is kept between calls, so a refused record has no effect on the next
 * one.
 */
#include "lib/import/imported_row.h"

#include <exception>
#include <utility>

#include "lib/check/plausible_figure.h"
#include "lib/cli/csv_field.h"
#include "lib/cli/untrusted_text.h"
#include "lib/rules/ellipsoid_rules.h"
#include "lib/rules/str_to_float.h"
#include "lib/rules/trim.h"

namespace {

// The import reads numbers as a file written anywhere has them.
const TFormatSettings kLocaleFree{".", ","};

// `name` must be given in capitals: only the letters of `text` are raised, and only a to z, so the
// locale has no say. "inv_f" matches INV_F.
bool SameColumnName(const std::string& text, const char* name) {
  const std::string trimmed = Trim(text);
  std::size_t index = 0;
  for (; index < trimmed.size() && name[index] != '\0'; ++index) {
    char c = trimmed[index];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != name[index]) return false;
  }
  // Both must end together: INV stops short of INV_F and INV_F2 runs past it, so neither matches.
  return index == trimmed.size() && name[index] == '\0';
}

// Whether `text` is well-formed UTF-8 (no overlong forms or surrogates).
bool IsUtf8(const std::string& text) {
  std::size_t index = 0;
  while (index < text.size()) {
    const auto byte = static_cast<unsigned char>(text[index]);
    int more = 0;
    unsigned int code = 0, least = 0;
    if (byte < 0x80) {
      ++index;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      more = 1, code = byte & 0x1F, least = 0x80;
    } else if ((byte & 0xF0) == 0xE0) {
      more = 2, code = byte & 0x0F, least = 0x800;
    } else if ((byte & 0xF8) == 0xF0) {
      more = 3, code = byte & 0x07, least = 0x10000;
    } else {
      // A continuation byte (80 to BF) where a character should begin, or a byte from F8 up.
      return false;
    }
    // The last continuation byte must lie inside the text, or the loop below would read past its
    // end: for a text ending in E2 82, index + 2 equals the size.
    if (index + std::size_t(more) >= text.size()) return false;
    for (int next = 1; next <= more; ++next) {
      const auto continuation = static_cast<unsigned char>(text[index + next]);
      if ((continuation & 0xC0) != 0x80) return false;
      code = (code << 6) | (continuation & 0x3F);
    }
    // `least` is the smallest code that needs this many bytes. C0 80 decodes to 0, below 0x80, and
    // is refused as overlong; E2 82 AC decodes to 0x20AC, at least 0x800, and passes.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    index += std::size_t(more) + 1;
  }
  return true;
}

// A field as a refusal quotes it: its beginning alone.
std::string Quoted(const std::string& text) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "'" + text.
  std::string quoted = "'";
  quoted += Excerpt(text);
  quoted += '\'';
  return quoted;
}

}  // namespace

THeader ReadHeader(const TCsvRecord& header) {
  if (!header.error.empty()) return {std::nullopt, header.error};
  // A spreadsheet set to another locale writes ';' or tabs: the whole
  // header is then one field.
  if (header.fields.size() == 1)
    for (const auto& [separator, named] : {std::pair{';', "';'"}, std::pair{'\t', "tabs"}})
      if (header.fields[0].find(separator) != std::string::npos)
        return {std::nullopt, std::string("the file separates its fields with ") + named +
                                  "; the import reads CSV with commas"};
  // The order fixes the indexes into `found`. B, at 3, is listed so that it is not refused as
  // unknown; where it stands is not passed on.
  constexpr const char* kNames[] = {"NAME", "CODE", "A", "B", "INV_F"};
  std::optional<std::size_t> found[5];
  std::vector<std::string> unknown;
  for (std::size_t column = 0; column < header.fields.size(); ++column) {
    bool known = false;
    for (std::size_t name = 0; name < 5; ++name) {
      if (!SameColumnName(header.fields[column], kNames[name])) continue;
      if (found[name])
        return {std::nullopt,
                std::string("the header names the column ") + kNames[name] + " twice"};
      found[name] = column;
      known = true;
    }
    // Gathered rather than refused at once, so that one message names them all: "the columns 'AX',
    // 'AY' and 'AZ' are none of ...".
    if (!known) unknown.push_back(Quoted(header.fields[column]));
  }
  if (!unknown.empty()) {
    std::string named = unknown.size() == 1 ? "the column " : "the columns ";
    for (std::size_t index = 0; index < unknown.size(); ++index)
      named += (index == 0 ? "" : index + 1 == unknown.size() ? " and " : ", ") + unknown[index];
    return {std::nullopt,
            named + (unknown.size() == 1 ? " is" : " are") + " none of NAME, CODE, A, B and INV_F"};
  }
  // Index 3 is left out because B is optional.
  for (std::size_t name : {0, 1, 2, 4})
    if (!found[name])
      return {std::nullopt, std::string("the header has no column ") + kNames[name]};
  return {TImportColumns{header.fields.size(), *found[0], *found[1], *found[2], *found[4]}, {}};
}

TRowOutcome ApplyNewEntryRules(const TCsvRecord& record, const TImportColumns& columns) {
  if (!record.error.empty()) return {std::nullopt, record.error};
  // Beyond catching a stray comma, this keeps the column positions within the record's fields:
  // they are used below without another check.
  if (record.fields.size() != columns.count)
    return {std::nullopt, std::to_string(record.fields.size()) + " fields where the header has " +
                              std::to_string(columns.count)};
  // Covers columns that are not stored as well, such as B.
  for (const std::string& field : record.fields)
    if (!IsUtf8(field)) return {std::nullopt, "a field that is not UTF-8 text"};

  // Apply's order: the name, the code, then both numbers.
  TImportedRow row;
  row.name = Trim(UndefusedCsvText(record.fields[columns.name]));
  row.code = Trim(UndefusedCsvText(record.fields[columns.code]));
  // Tested after trimming, so a field of blanks alone counts as empty.
  if (row.name.empty()) return {std::nullopt, "the name is empty"};
  if (row.code.empty()) return {std::nullopt, "the code is empty"};
  // PROJ, and every C string, would read such a text cut at the NUL.
  if (row.name.find('\0') != std::string::npos) return {std::nullopt, "the name holds a NUL byte"};
  if (row.code.find('\0') != std::string::npos) return {std::nullopt, "the code holds a NUL byte"};
  const std::string& aText = record.fields[columns.a];
  const std::string& invFText = record.fields[columns.invF];
  try {
    // Apply's order: A, then INV_F.
    long double a = 0, invF = 0;
    if (!TryStrToFloat(aText, a, kLocaleFree))
      return {std::nullopt, "A " + Quoted(aText) + " is not a number (\".\" before decimals)"};
    row.a = ToStatementDouble(a);
    // The range is tested on the double that will be stored, not on the wider number read from the
    // text.
    if (!PlausibleSemiMajorAxis(row.a))
      return {std::nullopt, "A " + Quoted(aText) + " is outside " + kPlausibleSemiMajorAxisText +
                                ", which ellipsoid-editor-check calls implausible"};
    if (!TryStrToFloat(invFText, invF, kLocaleFree))
      return {std::nullopt,
              "INV_F " + Quoted(invFText) + " is not a number (\".\" before decimals)"};
    row.invF = ToStatementDouble(invF);
    // INV_F 0 is a sphere: B is A.
    if (row.invF == 0) {
      // Returns before the range check and the derivation of B, neither of which is meant for 0.
      row.b = row.a;
      return {std::move(row), {}};
    }
    if (!PlausibleInverseFlattening(row.invF))
      return {std::nullopt,
              "INV_F " + Quoted(invFText) + " is outside " + kPlausibleInverseFlatteningText +
                  " (0 for a sphere), which ellipsoid-editor-check calls implausible"};
    // Derived from the long doubles as read, not from row.a and row.invF, so that their rounding
    // does not enter into B.
    row.b = ToStatementDouble(DeriveSemiMinorAxis(a, invF));
  } catch (const std::exception& error) {
    // An exception from a conversion becomes a refusal of this record alone, so the caller can go
    // on to the next.
    return {std::nullopt, std::string("the numbers cannot be stored: ") + error.what()};
  }
  return {std::move(row), {}};
}
