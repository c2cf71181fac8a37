// Every text the ellipsoid window's commands show the user, in one place.
// The window's layout holds the captions of its own controls.
#pragma once

#include <string>
#include <vector>

#include "lib/rules/ellipsoid_rules.h"

// The caption of every warning.
inline constexpr const char* kWarningCaption = "Warning";

// The delete confirmation, in Thai: "Warning" / "Confirm that the ellipsoid
// is to be deleted".
inline constexpr const char* kDeleteCaption = "คำเตือน";
inline constexpr const char* kDeleteConfirmation = "ยืนยันว่าต้องการลบทรงรี";

// The warning for a new entry that `refusal` refused; it states the bound.
std::string NewEntryRefusal(TEllipsoidCheck refusal);
// The warning for an update that `refusal` refused: updates have no bounds,
// only texts that are no numbers.
std::string UpdateRefusal(TEllipsoidCheck refusal);
// The warning for an update or delete that found no row with `code`;
// `nothingWas` is "updated" or "deleted".
std::string NoEllipsoidWarning(const std::string& code, const char* nothingWas);

// A row that an update or delete by a shared code acts on, as the file holds
// it: the name and the stored A and INV_F as texts.
struct TListedEllipsoid {
  std::string name;
  std::string semiMajorAxis;
  std::string inverseFlattening;
};
// The rows a question lists; the others are counted.
inline constexpr int kListedEllipsoids = 10;

// The question before an update or delete by `code`, which `count` (> 1)
// rows share, is committed; `command` is "Apply" or "Delete". It lists
// `listed`, the first of those rows (at most kListedEllipsoids; a long name is
// cut), and says how many more there are.
std::string SharedCodeQuestion(const std::string& code, int count,
                               const std::vector<TListedEllipsoid>& listed, const char* command);

// What a failed Apply or Delete adds to the database's error: the command's
// write was rolled back, so nothing of it is in the file.
std::string NotSavedNote(const std::string& code, bool newEntry);
std::string NotDeletedNote(const std::string& code);

// The database file as the dialogs name it: its full path; a dash when the
// settings named none (the window then opened no database).
std::string DatabaseFileShown(const std::string& path);
