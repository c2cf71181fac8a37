#include "lib/proj/definition_text.h"

namespace {

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// "EPSG:" in any case, then one to nine digits and nothing else.
bool IsEpsgCode(std::string_view text) {
  constexpr std::string_view kPrefix = "EPSG:";
  if (text.size() <= kPrefix.size() || text.size() > kPrefix.size() + 9) return false;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    if ((text[i] & ~0x20) != (kPrefix[i] & ~0x20) || (kPrefix[i] == ':' && text[i] != ':'))
      return false;
  }
  for (char c : text.substr(kPrefix.size())) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// A keyword (a letter, then letters, digits and "_"), blanks, then "[" or "(".
bool StartsAsWkt(std::string_view text) {
  if (text.empty() || !IsLetter(text[0])) return false;
  size_t i = 1;
  while (i < text.size() && (IsLetter(text[i]) || IsDigit(text[i]) || text[i] == '_')) ++i;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i < text.size() && (text[i] == '[' || text[i] == '(');
}

// Whether "+name=" stands at the start of the text or after a blank.
bool HasParameter(std::string_view text, std::string_view name) {
  std::string key(1, '+');
  key.append(name).push_back('=');
  for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    if (at == 0 || IsBlank(text[at - 1])) return true;
  }
  return false;
}

// "+a=1 +rf=2" as PROJ reads a CRS: a geographic one unless the text names
// its own projection.
std::string AsProjCrs(std::string_view text) {
  std::string crs = HasParameter(text, "proj") ? "" : "+proj=longlat ";
  crs += text;
  if (!HasParameter(text, "type")) crs += " +type=crs";
  return crs;
}

}  // namespace

TDefinitionText ClassifyDefinition(std::string_view text) {
  text = Trimmed(text);
  if (text.find('\0') != std::string_view::npos) return {};
  if (IsEpsgCode(text)) return {TDefinitionForm::EpsgCode, std::string(text.substr(5))};
  // PROJ gives a string that names no ellipsoid its default one, WGS 84: not
  // a definition the text makes.
  if (text.starts_with('+')) {
    for (std::string_view parameter : {"a", "R", "ellps", "datum", "init"}) {
      if (HasParameter(text, parameter)) return {TDefinitionForm::ProjString, AsProjCrs(text)};
    }
    return {};
  }
  if (StartsAsWkt(text)) return {TDefinitionForm::Wkt, std::string(text)};
  return {};
}
