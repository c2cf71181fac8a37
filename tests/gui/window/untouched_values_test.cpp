// A number nobody typed over keeps its bits: the boxes show 15 digits, but
// Apply, Details (F2) and Copy as WKT (Ctrl+Shift+C) work from the stored
// double; an exact fill (a paste, an EPSG pick) stays with its row.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include <map>
#include <string>

#include "gui/window/details_dialog.h"
#include "lib/proj/ellipsoid_definition.h"
#include "lib/rules/ellipsoid_rules.h"
#include "lib/rules/str_to_float.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/own_dialogs.h"

namespace {

class UntouchedValuesTest : public ::testing::TestWithParam<const char*> {
 protected:
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    PressKey(form, key, modifiers);
  }
  // F2; the shown values by name.
  std::map<QString, QString> Details() {
    std::map<QString, QString> values;
    dialogs.Expect([&](QDialog* dialog) {
      for (QLineEdit* box : dialog->findChildren<QLineEdit*>())
        values[box->objectName()] = box->text();
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    Press(Qt::Key_F2);
    EXPECT_EQ(dialogs.Pending(), 0u);
    return values;
  }
  void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
  void StepTo(const QString& code) {
    for (int i = 0; i < 100 && form->dbtxtEllipsoidCode->Text() != code; ++i)
      Click(form->DBNavigator1->Button(nbNext));
    ASSERT_EQ(form->dbtxtEllipsoidCode->Text(), code);
  }
  // A, B and INV_F of the row coded `code`, to the bit.
  SqlRow Stored(const std::string& code) {
    return QuerySql(session.DatabasePath(),
                    "SELECT quote(A), quote(B), quote(INV_F) FROM "
                    "ELLIPSOIDS WHERE CODE = '" +
                        code + "'")
        .at(0);
  }

  EditorSession session;
  DialogAnswers answers;
  OwnDialogs dialogs;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

// The row stored with EPSG's 17-digit a or 1/f and its B derived from them,
// the window started on that file, Apply on the untouched row.
TEST_P(UntouchedValuesTest, ApplyDetailsAndCopyWorkFromTheStoredDoubles) {
  const std::string code = GetParam();
  const std::string path = session.DatabasePath();
  CreateSampleDatabase(path);
  ExecSql(path,
          "UPDATE ELLIPSOIDS SET A = 6377483.8652804187 WHERE CODE = '7046';"
          "UPDATE ELLIPSOIDS SET INV_F = 300.80172554335490 WHERE CODE = '7042';");
  const double a = QueryDouble(path, "SELECT A FROM ELLIPSOIDS WHERE CODE = '" + code + "'");
  const double invF = QueryDouble(path, "SELECT INV_F FROM ELLIPSOIDS WHERE CODE = '" + code + "'");
  const double b = ToStatementDouble(DeriveSemiMinorAxis(a, invF));
  ExecSql(path, "UPDATE ELLIPSOIDS SET B = " + QString::number(b, 'g', 17).toStdString() +
                    " WHERE CODE = '" + code + "'");
  ASSERT_EQ(QueryDouble(path, "SELECT B FROM ELLIPSOIDS WHERE CODE = '" + code + "'"), b);
  const SqlRow before = Stored(code);

  form = session.Start();
  StepTo(QString::fromStdString(code));
  // The boxes show 15 digits, which do not give the stored doubles back.
  EXPECT_FALSE(form->dbtxtSemiMajorAxis->Text().toDouble() == a &&
               form->dbtxtFlattening->Text().toDouble() == invF);

  std::map<QString, QString> details = Details();
  EXPECT_EQ(details["semiMinorAxisDifference"], "0");

  Press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  const TDefinitionReading copied =
      ReadEllipsoidDefinition(QApplication::clipboard()->text().toStdString());
  ASSERT_EQ(copied.status, TDefinitionStatus::Read);
  EXPECT_EQ(copied.definition.semiMajorAxis, a);
  EXPECT_EQ(copied.definition.inverseFlattening, invF);

  Click(form->cmdApply);
  EXPECT_FALSE(form->cmdApply->isEnabled());
  EXPECT_EQ(Stored(code), before);
  EXPECT_TRUE(answers.Seen().empty());
}

INSTANTIATE_TEST_SUITE_P(Epsg, UntouchedValuesTest, ::testing::Values("7046", "7042"));

namespace {

class ExactFillTest : public UntouchedValuesTest {};

}  // namespace

// A pasted definition fills the boxes with every digit; the text belongs to
// the value, so another row shows its own, and the fill is there again when
// the user comes back.
TEST_F(ExactFillTest, APastedNumberStaysWithItsRow) {
  CreateSampleDatabase(session.DatabasePath());
  form = session.Start();
  Click(form->cmdNew);
  TypeInto(form->dbcboEllipsoidName, "Bessel Namibia");
  TypeInto(form->dbtxtEllipsoidCode, "9046");
  // The shortest text of the double the pasted digits give.
  const QString kPasted = "6377483.865280419";
  QApplication::clipboard()->setText("+a=6377483.8652804187 +rf=299.1528128");
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), kPasted);

  // Away and back: the pending entry shows the pasted digits again.
  Click(form->DBNavigator1->Button(nbNext));
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6378137");
  Click(form->DBNavigator1->Button(nbPrior));
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "9046");
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), kPasted);

  Click(form->cmdApply);
  EXPECT_EQ(QueryDouble(session.DatabasePath(), "SELECT A FROM ELLIPSOIDS WHERE CODE = '9046'"),
            6377483.8652804187);

  // Applied, then the next row: its own a, not the pasted text.
  Click(form->DBNavigator1->Button(nbNext));
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6378137");
  EXPECT_TRUE(answers.Seen().empty());
}
