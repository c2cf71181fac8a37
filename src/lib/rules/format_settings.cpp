/*
 * Derives number separators from the user's locale and holds the one set shared by the whole
 * process. Reading the locale does not put it in force: the caller passes the result to
 * SetFormatSettings.
 */
#include "lib/rules/format_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <string_view>

namespace {

TFormatSettings g_settings;

// The first UTF-8 character of `text`; empty when `text` is empty.
std::string FirstCharacter(std::string_view text) {
  if (text.empty()) return {};
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = 1;
  // The lead byte gives the sequence length: 0xE2 means three bytes. The min below keeps a cut-off
  // sequence within the text.
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  return std::string(text.substr(0, std::min(length, text.size())));
}

}  // namespace

TFormatSettings FormatSettingsFromUserLocale() {
  TFormatSettings settings;
  locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return settings;
  // Both separators are copied before freelocale, after which the returned pointers may no longer
  // be valid.
  const std::string decimal = FirstCharacter(nl_langinfo_l(RADIXCHAR, locale));
  const std::string thousand = FirstCharacter(nl_langinfo_l(THOUSEP, locale));
  freelocale(locale);
  if (!decimal.empty()) settings.DecimalSeparator = decimal;
  if (!thousand.empty()) settings.ThousandSeparator = thousand;
  return settings;
}

const TFormatSettings& FormatSettings() {
  return g_settings;
}

void SetFormatSettings(const TFormatSettings& settings) {
  g_settings = settings;
}
