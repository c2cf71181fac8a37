/*
 * Builds the window's messages from the values handed in, keeping no state between calls. The
 * question about a shared code passes each stored text through Listed, so that a row takes one
 * line whatever its text holds.
 */
#include "gui/window/window_texts.h"

#include <filesystem>
#include <string_view>

std::string NewEntryRefusal(TEllipsoidCheck refusal) {
  switch (refusal) {
    case TEllipsoidCheck::SemiMajorAxisRefused:
      return "Semi-major axis must be the number and its value must > 6,377,000 m.?";
    case TEllipsoidCheck::FlatteningRefused:
      return "Flattening must be the number and its value must > 297 m.?";
    case TEllipsoidCheck::Accepted:
      break;
  }
  // Reached for Accepted: an empty string means that there is nothing to warn about.
  return {};
}

std::string UpdateRefusal(TEllipsoidCheck refusal) {
  switch (refusal) {
    case TEllipsoidCheck::SemiMajorAxisRefused:
      return "The semi-major axis is not a number; nothing was updated.";
    case TEllipsoidCheck::FlatteningRefused:
      return "The flattening (1/f) is not a number; nothing was updated.";
    case TEllipsoidCheck::Accepted:
      break;
  }
  return {};
}

std::string NoEllipsoidWarning(const std::string& code, const char* nothingWas) {
  return "No ellipsoid has the code \"" + code + "\"; nothing was " + nothingWas + ".";
}

namespace {

// A stored text on one line of the list: line breaks and tabs as blanks,
// and cut (at a character, not inside one) after kListedTextBytes bytes.
constexpr size_t kListedTextBytes = 100;

// Example: in a name of 120 bytes whose bytes 99 to 101 (from 0) are one character, cut starts at
// 100, a continuation byte, and steps back to 99, the lead byte. Bytes 0 to 98 are kept and that
// character is dropped whole. The ellipsis comes on top of the limit.
std::string Listed(const std::string& name) {
  std::string shown = name.substr(0, kListedTextBytes);
  if (shown.size() < name.size()) {
    size_t cut = shown.size();
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    shown = name.substr(0, cut) + "…";
  }
  // Going byte by byte cannot damage a character: in UTF-8 the bytes of a multi-byte character are
  // all 0x80 or above.
  for (char& c : shown) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return shown;
}

}  // namespace

std::string SharedCodeQuestion(const std::string& code, int count,
                               const std::vector<TListedEllipsoid>& listed, const char* command) {
  const std::string all = "all " + std::to_string(count);
  // The string_view makes this compare the characters; two const char* would compare addresses.
  // Any other command gets the wording for deletion.
  const bool apply = std::string_view(command) == "Apply";
  std::string question = std::to_string(count) + " ellipsoids have the code \"" + code +
                         "\": " + command +
                         (apply ? " writes the shown name and figures over " + all + " of them."
                                : " removes " + all + " of them.") +
                         "\n";
  for (const TListedEllipsoid& row : listed) {
    question += "\n\"" + Listed(row.name) + "\": a " + Listed(row.semiMajorAxis) + ", 1/f " +
                Listed(row.inverseFlattening);
  }
  // With count 13 and 10 rows listed the question ends its list with "… and 3 more"; with 2 and 2
  // the line is left out.
  const int more = count - static_cast<int>(listed.size());
  if (more > 0) question += "\n… and " + std::to_string(more) + " more";
  return question + "\n\n" + (apply ? "Overwrite " : "Delete ") + all + "?";
}

std::string NotSavedNote(const std::string& code, bool newEntry) {
  return std::string(newEntry ? "The new ellipsoid" : "The change to the ellipsoid") +
         " with the code \"" + code + "\" was not saved; Apply is available to try again.";
}

std::string NotDeletedNote(const std::string& code) {
  return "The ellipsoids with the code \"" + code + "\" were not deleted.";
}

std::string DatabaseFileShown(const std::string& path) {
  if (path.empty()) return "—";
  std::error_code error;
  // The overload with an error code reports a failure there instead of throwing, and the path is
  // then shown as given. The file need not exist.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}
