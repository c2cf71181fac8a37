// The refusal warnings as the user reads them.
#include "gui/window/window_texts.h"

#include <gtest/gtest.h>

TEST(WindowTexts, RefusalsOfANewEntryStateTheBound) {
  EXPECT_EQ(NewEntryRefusal(TEllipsoidCheck::SemiMajorAxisRefused),
            "Semi-major axis must be the number and its value must > 6,377,000 m.?");
  EXPECT_EQ(NewEntryRefusal(TEllipsoidCheck::FlatteningRefused),
            "Flattening must be the number and its value must > 297 m.?");
}

// A listed row stays on one line of bounded length: line breaks and tabs
// become blanks, and a long stored text is cut at a character (three-byte
// Thai letters here, never split) with "…".
TEST(WindowTexts, TheSharedCodeQuestionKeepsEachRowOnABoundedLine) {
  std::string thai;
  for (int i = 0; i < 200; ++i) thai += "ท";
  const std::string question = SharedCodeQuestion(
      "7043", 2, {{"Two\nlines\tand a tab", "6378135", "298.26"}, {"x" + thai, thai, "NULL"}},
      "Delete");
  // 100 bytes: "x" and 33 letters; the 34th would end at byte 103.
  std::string cut = "x";
  for (int i = 0; i < 33; ++i) cut += "ท";
  std::string cutNumber;
  for (int i = 0; i < 33; ++i) cutNumber += "ท";
  EXPECT_EQ(question,
            "2 ellipsoids have the code \"7043\": Delete removes all 2 of them.\n\n"
            "\"Two lines and a tab\": a 6378135, 1/f 298.26\n\"" +
                cut + "…\": a " + cutNumber + "…, 1/f NULL\n\nDelete all 2?");
}
