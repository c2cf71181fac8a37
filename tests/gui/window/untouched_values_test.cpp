// A number nobody typed over keeps its bits: the boxes show 15 digits, but
// Apply, Details (F2) and Copy as WKT (Ctrl+Shift+C) work from the stored
// double, B from the digits that give it back as from those digits typed; a
// stored infinity is no number; an exact fill (a paste, an EPSG pick) stays
// with its row.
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
#include "lib/figures/shortest_number.h"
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

// The row stored with EPSG's 17-digit a or 1/f and its B derived from the
// digits that give them back, the window started on that file, Apply on the
// untouched row.
TEST_P(UntouchedValuesTest, ApplyDetailsAndCopyWorkFromTheStoredDoubles) {
  const std::string code = GetParam();
  const std::string path = session.DatabasePath();
  CreateSampleDatabase(path);
  ExecSql(path,
          "UPDATE ELLIPSOIDS SET A = 6377483.8652804187 WHERE CODE = '7046';"
          "UPDATE ELLIPSOIDS SET INV_F = 300.80172554335490 WHERE CODE = '7042';");
  const double a = QueryDouble(path, "SELECT A FROM ELLIPSOIDS WHERE CODE = '" + code + "'");
  const double invF = QueryDouble(path, "SELECT INV_F FROM ELLIPSOIDS WHERE CODE = '" + code + "'");
  // B as Apply derives it: from the digits that give the doubles back.
  long double aDigits = 0, invFDigits = 0;
  ASSERT_TRUE(TryStrToFloat(ShortestBoxText(a), aDigits));
  ASSERT_TRUE(TryStrToFloat(ShortestBoxText(invF), invFDigits));
  const double b = ToStatementDouble(DeriveSemiMinorAxis(aDigits, invFDigits));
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

namespace {

class StoredDoublesTest : public UntouchedValuesTest {
 protected:
  void TypeEntry(const QString& code, const QString& a, const QString& invF) {
    TypeInto(form->dbcboEllipsoidName, "Typed");
    TypeInto(form->dbtxtEllipsoidCode, code);
    TypeInto(form->dbtxtSemiMajorAxis, a);
    TypeInto(form->dbtxtFlattening, invF);
  }
};

struct DigitsCase {
  QString typedCode, a, invF;
  std::optional<double> b;  // the correctly rounded b, where published
};
// By the stored row's code: Everest 1830's published figures, and an a that
// needs 17 digits.
const std::map<QString, DigitsCase> kDigitsCases = {
    {"7015", {"9015", "6377276.345", "300.8017", 0x1.83f1ada70e3c3p+22}},
    {"9017", {"9018", "6377483.8652805025", "300.8017255433549", std::nullopt}},
};

}  // namespace

// B of an untouched row derives from the decimal number each stored double
// stands for (its shortest text), as from those digits typed, not from the
// binary doubles: Everest 1830's published figures then give the correctly
// rounded b, which the doubles miss by one unit in the last place, and a
// double that needs 17 digits gives the B its 17 digits typed give. A and
// INV_F keep their bits, and F2 shows beforehand the b that Apply writes.
TEST_P(StoredDoublesTest, BDerivesFromTheDigitsOfTheStoredDoubles) {
  const QString code = GetParam();
  const DigitsCase& c = kDigitsCases.at(code);
  session.CreateTableWithRows(
      {"'Everest 1830', '7015', 6377276.345, 6356075.413140239, 300.8017",
       "'Seventeen digits', '9017', 6377483.8652805025, NULL, 300.8017255433549"});
  form = session.Start();
  StepTo(code);
  const SqlRow before = Stored(code.toStdString());
  const QString shownB = Details()["semiMinorAxis"];

  Click(form->cmdApply);
  EXPECT_FALSE(form->cmdApply->isEnabled());
  const SqlRow applied = Stored(code.toStdString());
  EXPECT_EQ(applied[0], before[0]);
  EXPECT_EQ(applied[2], before[2]);
  const double b = QueryDouble(
      session.DatabasePath(), "SELECT B FROM ELLIPSOIDS WHERE CODE = '" + code.toStdString() + "'");
  EXPECT_EQ(shownB, QString::number(b, 'g', 17));
  if (c.b) {
    EXPECT_EQ(b, *c.b);
  }

  // The same digits typed as a new entry: the same A, B and INV_F.
  Click(form->cmdNew);
  TypeEntry(c.typedCode, c.a, c.invF);
  Click(form->cmdApply);
  EXPECT_EQ(Stored(c.typedCode.toStdString()), applied);
  EXPECT_TRUE(answers.Seen().empty());
}

INSTANTIATE_TEST_SUITE_P(Digits, StoredDoublesTest, ::testing::Values("7015", "9017"));

namespace {

class StoredInfinityTest : public StoredDoublesTest {};

struct InfinityCase {
  QString shown;
  TDBEdit* TfrmSetEllipsoid::*box;
  QString updateWarning, newWarning;
};
const std::map<QString, InfinityCase> kInfinityCases = {
    {"9001",
     {"INF", &TfrmSetEllipsoid::dbtxtSemiMajorAxis,
      "The semi-major axis is not a number; nothing was updated.",
      "Semi-major axis must be the number and its value must > 6,377,000 m.?"}},
    {"9002",
     {"-INF", &TfrmSetEllipsoid::dbtxtFlattening,
      "The flattening (1/f) is not a number; nothing was updated.",
      "Flattening must be the number and its value must > 297 m.?"}},
    {"9003",
     {"INF", &TfrmSetEllipsoid::dbtxtSemiMajorAxis,
      "The semi-major axis is not a number; nothing was updated.",
      "Semi-major axis must be the number and its value must > 6,377,000 m.?"}},
};

}  // namespace

// SQLite stores an infinity (1e999 gives one; a NaN it stores as NULL). The
// box shows INF, and Apply takes the stored value as it takes the text INF
// typed: no number. The update is refused with that warning and the focus
// goes to the box, nothing is written and Apply stays on; then a New entry
// begun and left for the row, which Apply would insert as shown, is refused
// as a typed INF is. The table has no key, so such an insert would go in.
TEST_P(StoredInfinityTest, AStoredInfinityIsNoNumber) {
  const QString code = GetParam();
  const InfinityCase& c = kInfinityCases.at(code);
  const std::string path = session.DatabasePath();
  ExecSql(path,
          "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(255), CODE VARCHAR(8), A DOUBLE, B DOUBLE,"
          " INV_F DOUBLE);"
          "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '7030', 6378137, 6356752.3142451793,"
          " 298.257223563), ('Infinite a', '9001', 1e999, NULL, 298.257223563),"
          " ('Infinite 1/f', '9002', 6378137, NULL, -1e999),"
          " ('Both infinite', '9003', 1e999, NULL, 1e999);");
  const std::string before = FileBytes(path);
  form = session.Start();
  QLineEdit* box = form->*c.box;
  StepTo(code);
  ASSERT_EQ(box->text(), c.shown);

  answers.Expect(PressEnter());
  Click(form->cmdApply);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(answers.Seen()[0].text, c.updateWarning);
  EXPECT_TRUE(form->cmdApply->isEnabled());
  EXPECT_EQ(form->focusWidget(), box);
  EXPECT_EQ(FileBytes(path), before);

  // New (its entry goes in before the row), a name typed, Next onto the row.
  Click(form->cmdNew);
  TypeInto(form->dbcboEllipsoidName, "Typed");
  Click(form->DBNavigator1->Button(nbNext));
  ASSERT_EQ(form->dbtxtEllipsoidCode->Text(), code);
  ASSERT_EQ(box->text(), c.shown);
  answers.Expect(PressEnter());
  Click(form->cmdApply);
  ASSERT_EQ(answers.Seen().size(), 2u);
  EXPECT_EQ(answers.Seen()[1].text, c.newWarning);
  EXPECT_TRUE(form->cmdApply->isEnabled());
  EXPECT_TRUE(form->NewRecordState());
  EXPECT_EQ(FileBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(Stored, StoredInfinityTest, ::testing::Values("9001", "9002", "9003"));
