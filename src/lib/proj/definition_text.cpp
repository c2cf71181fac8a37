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

bool IsCodeCharacter(char c) {
  return IsLetter(c) || IsDigit(c) || c == '_' || c == '-' || c == '.';
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Upper(a) == Upper(b);
}

// "AUTHORITY:code": an authority of one to 16 letters, digits or "_", then
// a code of one to 32 code characters; nothing else. The result's form is
// None when the text is no such pair.
TDefinitionText AuthorityCodeOf(std::string_view authority, std::string_view code) {
  if (authority.empty() || authority.size() > 16 || code.empty() || code.size() > 32) return {};
  for (char c : authority) {
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return {};
  }
  for (char c : code) {
    if (!IsCodeCharacter(c)) return {};
  }
  return {TDefinitionForm::AuthorityCode, std::string(code), Upper(authority)};
}

// "AUTHORITY:code", or "urn:ogc:def:TYPE:AUTHORITY:VERSION:code" with TYPE
// ellipsoid, crs or datum and VERSION possibly empty.
TDefinitionText AuthorityCodeOf(std::string_view text) {
  constexpr std::string_view kUrn = "urn:ogc:def:";
  if (text.size() > kUrn.size() && SameIgnoringCase(text.substr(0, kUrn.size()), kUrn)) {
    std::string_view parts[4];
    std::string_view rest = text.substr(kUrn.size());
    for (int i = 0; i < 3; ++i) {
      const size_t colon = rest.find(':');
      if (colon == std::string_view::npos) return {};
      parts[i] = rest.substr(0, colon);
      rest.remove_prefix(colon + 1);
    }
    parts[3] = rest;
    bool knownType = false;
    for (std::string_view type : {"ellipsoid", "crs", "datum"})
      knownType |= SameIgnoringCase(parts[0], type);
    if (!knownType) return {};
    for (char c : parts[2]) {
      if (!IsCodeCharacter(c)) return {};
    }
    return AuthorityCodeOf(parts[1], parts[3]);
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {};
  return AuthorityCodeOf(text.substr(0, colon), text.substr(colon + 1));
}

// The "+" parameters of a PROJ string, counted as PROJ splits them: each
// "+" at the start or after a blank.
size_t ProjParameterCount(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && (i == 0 || IsBlank(text[i - 1]))) ++count;
  }
  return count;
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
  if (TDefinitionText code = AuthorityCodeOf(text); code.form != TDefinitionForm::None) return code;
  const bool projString = text.starts_with('+');
  if (!projString && !StartsAsWkt(text)) return {};
  if (text.size() > kMaxDefinitionBytes ||
      (projString && ProjParameterCount(text) > kMaxProjParameters))
    return {TDefinitionForm::TooLarge, {}, {}};
  // PROJ gives a string that names no ellipsoid its default one, WGS 84: not
  // a definition the text makes.
  if (projString) {
    for (std::string_view parameter : {"a", "R", "ellps", "datum", "init"}) {
      if (HasParameter(text, parameter)) return {TDefinitionForm::ProjString, AsProjCrs(text), {}};
    }
    return {};
  }
  return {TDefinitionForm::Wkt, std::string(text), {}};
}
