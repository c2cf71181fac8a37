// The refusal warnings as the user reads them.
#include "gui/window/window_texts.h"

#include <gtest/gtest.h>

TEST(WindowTexts, RefusalsOfANewEntryStateTheBound) {
  EXPECT_EQ(NewEntryRefusal(TEllipsoidCheck::SemiMajorAxisRefused),
            "Semi-major axis must be the number and its value must > 6,377,000 m.?");
  EXPECT_EQ(NewEntryRefusal(TEllipsoidCheck::FlatteningRefused),
            "Flattening must be the number and its value must > 297 m.?");
}
