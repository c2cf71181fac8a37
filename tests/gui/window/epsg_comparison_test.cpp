// Details (F2) on a row whose code is an EPSG code: one line with EPSG's a
// and 1/f, the differences and the checker's verdict; none for another
// code, which loads no PROJ; a line that says so where PROJ cannot be
// loaded. Pressed on the real window; rows reached with Alt+Right.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QtTest/QTest>

#include "gui/window/details_dialog.h"
#include "lib/proj/proj_library.h"
#include "support/child_process.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/own_dialogs.h"

namespace {

// A local code first, then EPSG codes as real tables hold them: exact, a
// slipped digit, a code with blanks (trimmed as Apply trims it), 1/f that
// EPSG derives from a and b, a 0.05 mm off with 1/f 2e-8 off (outside: each
// difference is held to its own tolerance, and a's 0.1 mm would let the 1/f
// slip pass) and with 1/f exact (within), and a code EPSG does not have.
const std::vector<std::string> kRows = {
    "'Local', 'LOC1', 6378000, 6356000, 290",
    "'WGS 84', '7030', 6378137, 6356752.3142451793, 298.257223563",
    "'Intl slipped', ' 7022 ', 6378388.0002, 6356911.9461279465, 297.00000002",
    "'Clarke 1866', '7008', 6378206.4, 6356583.8, 294.978698213898",
    "'Bessel 1/f slipped', '7004', 6377397.15505, 6356078.96, 299.15281282",
    "'GRS 1980 a off', '7019', 6378137.00005, 6356752.314, 298.257222101",
    "'Nobody', '9999', 6378000, 6356000, 298",
};

class EpsgComparisonTest : public ::testing::Test {
 protected:
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    PressKey(form, key, modifiers);
  }
  // F2, read, Escape: the EPSG line, or "(none)".
  QString EpsgLine() {
    QString line = "(none)";
    dialogs.Expect([&](QDialog* dialog) {
      auto* details = qobject_cast<TDetailsDialog*>(dialog);
      ASSERT_NE(details, nullptr);
      if (auto* box = details->findChild<QLineEdit*>("epsg")) line = box->text();
      QTest::keyClick(details, Qt::Key_Escape);
    });
    Press(Qt::Key_F2);
    EXPECT_EQ(dialogs.Pending(), 0u);
    return line;
  }

  EditorSession session;
  DialogAnswers answers;
  OwnDialogs dialogs;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

TEST_F(EpsgComparisonTest, EachRowOfAnEpsgCodeGetsOneLineAndOthersNone) {
  if (RanInAFreshProcess()) return;  // one where no earlier test mapped PROJ
  session.CreateTableWithRows(kRows);
  form = session.Start();
  EXPECT_EQ(EpsgLine(), "(none)");
  EXPECT_FALSE(ProjLibraryMapped()) << "F2 on a local code loaded PROJ";
  const QStringList expected = {
      "EPSG:7030 WGS 84: a 6378137 m, 1/f 298.257223563; Δa 0 mm, Δ(1/f) 0: within the "
      "checker's tolerances (0.1 mm, 1e-08)",
      "EPSG:7022 International 1924: a 6378388 m, 1/f 297; Δa +0.2 mm, Δ(1/f) +2e-08: outside "
      "the checker's tolerances (0.1 mm, 1e-08)",
      "EPSG:7008 Clarke 1866: a 6378206.4 m, 1/f 294.9786982138982 (from its a and b); Δa 0 mm, "
      "Δ(1/f) -2.27374e-13: within the checker's tolerances (0.1 mm, 1e-08)",
      "EPSG:7004 Bessel 1841: a 6377397.155 m, 1/f 299.1528128; Δa +0.0499999 mm, Δ(1/f) +2e-08: "
      "outside the checker's tolerances (0.1 mm, 1e-08)",
      "EPSG:7019 GRS 1980: a 6378137 m, 1/f 298.257222101; Δa +0.0499999 mm, Δ(1/f) 0: within "
      "the checker's tolerances (0.1 mm, 1e-08)",
      "EPSG has no ellipsoid 9999",
  };
  for (const QString& line : expected) {
    Press(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(EpsgLine(), line);
  }
  EXPECT_TRUE(ProjLibraryMapped());
}

TEST_F(EpsgComparisonTest, WithoutProjTheLineSaysSo) {
  ReloadProjLibraryForTesting("libproj-not-installed.so.25");
  session.CreateTableWithRows({kRows[1]});
  form = session.Start();
  EXPECT_EQ(EpsgLine(),
            "not compared: the PROJ library cannot be loaded (libproj.so.25, in Debian's package "
            "libproj25)");
  ReloadProjLibraryForTesting(kProjSoname);
}
