// The font warm-up thread: it ends however the start-up goes, and the fonts it
// prepares are the ones the window then uses.
#include "app/font_warm_up.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>

TEST(FontWarmUp, EndsWhenTheApplicationObjectNeverCame) {
  FontWarmUp fonts;  // as when the display cannot be opened
}

TEST(FontWarmUp, FillsTheFontListWhileTheMainThreadLaysTextOut) {
  FontWarmUp fonts;
  int argc = 1;
  char name[] = "font_warm_up_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  fonts.ApplicationReady();
  QLineEdit box("6378137");  // lays its text out at once, racing the thread
  fonts.Finish();
  EXPECT_FALSE(QFontDatabase::families().isEmpty());
  EXPECT_GT(box.fontMetrics().horizontalAdvance(box.text()), 0);
  fonts.ApplicationReady();  // late and after Finish: nothing to do
}
