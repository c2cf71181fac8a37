// Go to (Ctrl+F), Details (F2), Copy as WKT (Ctrl+Shift+C) and Paste a
// definition (Ctrl+Shift+V), pressed on the real window and answered as a
// person would.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "gui/window/details_dialog.h"
#include "gui/window/go_to_dialog.h"
#include "gui/window/lookup_texts.h"
#include "lib/data/sql_query.h"
#include "lib/figures/ellipsoid_figures.h"
#include "lib/figures/shortest_number.h"
#include "lib/proj/ellipsoid_definition.h"
#include "lib/proj/proj_library.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/own_dialogs.h"

namespace {

// Types `text` key by key; characters beyond ASCII come as a keyboard
// layout of their script sends them, as text with no key code.
void TypeText(QWidget* box, const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 128) {
      QTest::keyClick(box, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// Rows 1 to 25: "Ellipsoid n" coded "E0n"/"En", with a few of their own.
std::vector<std::string> GoToRows() {
  std::vector<std::string> rows;
  for (int n = 1; n <= 25; ++n) {
    const std::string code = (n < 10 ? "E0" : "E") + std::to_string(n);
    std::string name = "Ellipsoid " + std::to_string(n);
    if (n == 5) name = "Zach 1812";
    if (n == 8) name = "Also E09";
    if (n == 17) name = "เอเวอเรสต์ 1830 (ประเทศไทย)";
    if (n == 25) name = "Hughes 1980";
    rows.push_back("'" + name + "', '" + (n == 5 ? std::string("ZA1812") : code) + "', " +
                   std::to_string(6378000 + n) + ", 6356000, 298.25");
  }
  return rows;
}

class LookupKeysTest : public ::testing::Test {
 protected:
  void Start() { form = session.Start(); }
  // Presses the key where the system sends it: to an open popup list,
  // else to the focus. After a dialog has closed the window manager gives
  // the window back its activation; the offscreen platform has none to.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    PressKey(form, key, modifiers);
  }
  // Ctrl+F, then types `text` into the Go to box and presses Enter; when
  // `staysOpen`, the dialog must still be open afterwards and Escape ends it.
  void GoTo(const QString& text, bool staysOpen = false) {
    dialogs.Expect([=](QDialog* dialog) {
      auto* goTo = qobject_cast<TGoToDialog*>(dialog);
      ASSERT_NE(goTo, nullptr);
      EXPECT_EQ(goTo->windowTitle(), "Go to Ellipsoid");
      TypeText(goTo->TextBox(), text);
      // Enter goes to the completer's list when it is open, else to the box.
      QWidget* list = QApplication::activePopupWidget();
      QTest::keyClick(list != nullptr ? list : goTo->TextBox(), Qt::Key_Return);
      EXPECT_EQ(goTo->isVisible(), staysOpen);
      if (goTo->isVisible()) QTest::keyClick(goTo->TextBox(), Qt::Key_Escape);
    });
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dialogs.Pending(), 0u);
  }
  // F2; returns the shown values by name.
  std::map<QString, QString> Details() {
    std::map<QString, QString> values;
    dialogs.Expect([&](QDialog* dialog) {
      auto* details = qobject_cast<TDetailsDialog*>(dialog);
      ASSERT_NE(details, nullptr);
      EXPECT_EQ(details->windowTitle(), "Ellipsoid Details");
      for (QLineEdit* box : details->findChildren<QLineEdit*>())
        values[box->objectName()] = box->text();
      QTest::keyClick(details, Qt::Key_Escape);
    });
    Press(Qt::Key_F2);
    EXPECT_EQ(dialogs.Pending(), 0u);
    return values;
  }
  QStringList Boxes() {
    return {form->dbcboEllipsoidName->Text(), form->dbtxtEllipsoidCode->Text(),
            form->dbtxtSemiMajorAxis->Text(), form->dbtxtFlattening->Text()};
  }
  TSQLQuery& RecordSet() { return *form->BrowseRecordSet(); }
  QClipboard* Clipboard() { return QApplication::clipboard(); }

  EditorSession session;
  DialogAnswers answers;
  OwnDialogs dialogs;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

// Typed text -> the row reached; rows are read only as far as needed.
TEST_F(LookupKeysTest, GoToFindsByCodeThenByPartOfTheName) {
  session.CreateTableWithRows(GoToRows());
  Start();
  const struct {
    QString typed;
    int row;
    QString code;
    int rowsRead;
  } cases[] = {
      {"E03", 3, "E03", 10},           // an exact code
      {"  za1812 ", 5, "ZA1812", 10},  // a code in another case, blanks trimmed
      {"E12", 12, "E12", 20},          // a code past the first packet
      {"E09", 9, "E09", 20},           // a code before a name holding it (row 8)
      {"ellipsoid 2", 2, "E02", 25},   // part of a name: every code read first
      {"ประเทศไทย", 17, "E17", 25},    // a Thai name
      {"HUGHES", 25, "E25", 25},       // the last row
      {"ellipsoid 24", 24, "E24", 25},
  };
  for (const auto& c : cases) {
    GoTo(c.typed);
    EXPECT_EQ(RecordSet().RecNo(), c.row) << c.typed.toStdString();
    EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), c.code) << c.typed.toStdString();
    EXPECT_EQ(RecordSet().RecordCount(), c.rowsRead) << c.typed.toStdString();
    EXPECT_EQ(RecordSet().State(), TDataSetState::dsBrowse);
    // A row reached by moving: both arrows on, as after Next or Prior clicks.
    EXPECT_TRUE(form->DBNavigator1->Button(nbPrior)->isEnabled());
  }
  EXPECT_EQ(form->dbcboEllipsoidName->Text(), "Ellipsoid 24");
  EXPECT_TRUE(answers.Seen().empty());
}

// On the sample, "10" is part of the code 1024 and of names further on: a
// code matches only whole, so Go to reaches the first name holding "10".
TEST_F(LookupKeysTest, GoToMatchesACodeOnlyWhole) {
  session.CreateSampleDatabase();
  Start();
  const std::vector<SqlRow> first = QuerySql(
      session.DatabasePath(), "SELECT CODE FROM ELLIPSOIDS WHERE NAME LIKE '%10%' LIMIT 1");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_NE(first[0][0], "1024");
  GoTo("10");
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text().toStdString(), first[0][0].value());
  EXPECT_TRUE(form->dbcboEllipsoidName->Text().contains("10"));
}

// The last arrow reads every packet and shows the last of 25 rows.
TEST_F(LookupKeysTest, LastReachesTheLastOf25Rows) {
  session.CreateTableWithRows(GoToRows());
  Start();
  QTest::mouseClick(form->DBNavigator1->Button(nbLast), Qt::LeftButton);
  EXPECT_EQ(RecordSet().RecNo(), 25);
  EXPECT_EQ(RecordSet().RecordCount(), 25);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "E25");
  EXPECT_EQ(form->dbcboEllipsoidName->Text(), "Hughes 1980");
  EXPECT_TRUE(RecordSet().Eof());
  EXPECT_TRUE(answers.Seen().empty());
}

// The list under the box suggests the codes and names read so far; Enter on
// a suggestion goes there at once.
TEST_F(LookupKeysTest, GoToSuggestsTheCodesAndNamesReadSoFar) {
  session.CreateTableWithRows(GoToRows());
  Start();
  QStringList suggested;
  dialogs.Expect([&](QDialog* dialog) {
    auto* goTo = qobject_cast<TGoToDialog*>(dialog);
    QAbstractItemModel* model = goTo->TextBox()->completer()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      suggested << model->index(row, 0).data().toString();
    TypeText(goTo->TextBox(), "zac");
    QWidget* list = QApplication::activePopupWidget();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(goTo->isVisible());
    EXPECT_EQ(goTo->TextBox()->text(), "Zach 1812");
  });
  Press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(suggested.size(), 20);  // ten rows read: a code and a name each
  EXPECT_TRUE(suggested.contains("E03"));
  EXPECT_TRUE(suggested.contains("Zach 1812"));
  EXPECT_FALSE(suggested.contains("E11"));
  EXPECT_EQ(RecordSet().RecNo(), 5);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "ZA1812");
}

TEST_F(LookupKeysTest, GoToWithoutAMatchSaysSoAndStaysOpen) {
  session.CreateTableWithRows(GoToRows());
  Start();
  TypeInto(form->dbtxtFlattening, "300");
  answers.Expect(PressEnter());
  GoTo("nonesuch", true);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(answers.Seen()[0].title, "Go to Ellipsoid");
  EXPECT_EQ(answers.Seen()[0].text, "No ellipsoid matches \"nonesuch\".");
  // Nothing moved and nothing settled: the typed text is still unsaved.
  EXPECT_EQ(RecordSet().RecNo(), 1);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  EXPECT_EQ(form->dbtxtFlattening->Text(), "300");
}

// The row settles first, as before an arrow's move: a text that is no
// number goes to the error dialog and nothing moves.
TEST_F(LookupKeysTest, GoToWhileABoxHoldsAHalfTypedNumber) {
  session.CreateTableWithRows(GoToRows());
  Start();
  TypeInto(form->dbtxtFlattening, "1e");
  answers.Expect(PressEnter());
  GoTo("E12");
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith("\"1e\" is not a valid float."));
  EXPECT_EQ(RecordSet().RecNo(), 1);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsEdit);
  EXPECT_EQ(form->dbtxtFlattening->Text(), "1e");
  // A valid text settles into its row, then the move goes.
  TypeInto(form->dbtxtFlattening, "300");
  GoTo("E12");
  EXPECT_EQ(RecordSet().RecNo(), 12);
  GoTo("E01");
  EXPECT_EQ(form->dbtxtFlattening->Text(), "300");
  EXPECT_EQ(RecordSet().PendingUpdates().size(), 1u);
}

// A pending New entry that nothing was typed into is dropped, as by an
// arrow; New stays pending for Apply, as after Next.
TEST_F(LookupKeysTest, GoToWhileNewIsPending) {
  session.CreateTableWithRows(GoToRows());
  Start();
  GoTo("E03");
  QTest::mouseClick(form->cmdNew, Qt::LeftButton);
  ASSERT_EQ(RecordSet().State(), TDataSetState::dsInsert);
  GoTo("E07");
  EXPECT_EQ(RecordSet().RecNo(), 7);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "E07");
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(RecordSet().RecordCount(), 10);
  EXPECT_TRUE(form->NewRecordState());
  EXPECT_TRUE(form->cmdApply->isEnabled());
  EXPECT_FALSE(form->cmdNew->isEnabled());
}

TEST_F(LookupKeysTest, GoToDoesNothingWhileTheRecordSetIsClosed) {
  session.CreateSampleDatabase();
  Start();
  RecordSet().Close();
  Press(Qt::Key_F, Qt::ControlModifier);
  QTest::qWait(50);
  EXPECT_EQ(dialogs.Opened(), 0);
}

// (a, 1/f) typed into a New entry -> b as the details show it and as Apply
// then writes it. A New entry has no stored B.
TEST_F(LookupKeysTest, DetailsShowBAsApplyWritesIt) {
  session.CreateSampleDatabase();
  Start();
  const struct {
    const char* name;
    QString code, a, invF;
    double b;
  } cases[] = {
      {"WGS 84", "T1", "6378137", "298.257223563", 6356752.3142451793},
      {"GRS 80", "T2", "6378137", "298.257222101", 6356752.3141403561},
      {"Bessel 1841", "T3", "6377397.155", "299.1528128", 6356078.9628181877},
      {"IERS 2003", "T4", "6378136.6", "298.25642", 6356751.8579716478},
  };
  for (const auto& c : cases) {
    QTest::mouseClick(form->cmdNew, Qt::LeftButton);
    TypeInto(form->dbcboEllipsoidName, c.name);
    TypeInto(form->dbtxtEllipsoidCode, c.code);
    TypeInto(form->dbtxtSemiMajorAxis, c.a);
    TypeInto(form->dbtxtFlattening, c.invF);
    auto values = Details();
    EXPECT_EQ(values["semiMinorAxis"], QString::fromStdString(SignificantText(c.b, 17))) << c.name;
    EXPECT_EQ(values["storedSemiMinorAxis"], "—") << c.name;
    EXPECT_EQ(values["semiMinorAxisDifference"], "—") << c.name;
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    EXPECT_EQ(QueryDouble(session.DatabasePath(),
                          "SELECT B FROM ELLIPSOIDS WHERE CODE='" + c.code.toStdString() + "'"),
              c.b)
        << c.name;
  }
  EXPECT_TRUE(answers.Seen().empty());
}

// The stored B beside it, and their difference.
TEST_F(LookupKeysTest, DetailsCompareWithTheStoredB) {
  session.CreateSampleDatabase();
  Start();
  TypeInto(form->dbtxtFlattening, "298.257223563");  // row 1 with WGS 84's 1/f
  auto values = Details();
  EXPECT_EQ(values["semiMinorAxis"], "6356752.3142451793");
  EXPECT_EQ(values["storedSemiMinorAxis"], "6356752.3141403561");
  EXPECT_EQ(values["semiMinorAxisDifference"],
            QString::fromStdString(SignificantText(6356752.3142451793 - 6356752.3141403561, 17)));
}

TEST_F(LookupKeysTest, DetailsOfTheFirstSampleRow) {
  session.CreateSampleDatabase();
  Start();
  auto values = Details();
  EXPECT_EQ(values["semiMajorAxis"], "6378137");
  EXPECT_EQ(values["inverseFlattening"], "298.257222101");
  EXPECT_EQ(values["semiMinorAxis"], "6356752.3141403561");
  EXPECT_EQ(values["semiMinorAxisDifference"], "0");
  EXPECT_EQ(values["flattening"], "0.0033528106811823188");
  EXPECT_EQ(values["meanRadius"], "6371008.771380119");
  // GRS 1980's figures (the sample's CGCS2000 has its a and 1/f).
  for (const auto& [name, value] : {std::pair{"authalicRadius", 6371007.1808835175},
                                    std::pair{"volumetricRadius", 6371000.78997414},
                                    std::pair{"polarRadiusOfCurvature", 6399593.625864023},
                                    std::pair{"meridianQuadrant", 10001965.729230464}})
    EXPECT_EQ(values[name], QString::fromStdString(SignificantText(value, 17))) << name;
  EXPECT_EQ(values["wkt"], R"(ELLIPSOID["CGCS2000",6378137,298.257222101,LENGTHUNIT["metre",1]])");
  EXPECT_EQ(values["proj"], "+a=6378137 +rf=298.257222101");
  EXPECT_EQ(values["databaseFile"], QString::fromStdString(session.DatabasePath()));
  EXPECT_EQ(values["position"], "1 of 10 read so far");
  EXPECT_TRUE(answers.Seen().empty());
}

// A box that holds no number shows "—" wherever a figure needs it, and no
// error dialog; a zero 1/f is a sphere, whose figures are all shown.
TEST_F(LookupKeysTest, DetailsWithoutANumber) {
  session.CreateSampleDatabase();
  Start();
  const struct {
    QString a, invF;
    QStringList dashed, shown;
  } cases[] = {
      {"6378137",
       "1e",
       {"inverseFlattening", "semiMinorAxis", "semiMinorAxisDifference", "flattening",
        "eccentricitySquared", "meanRadius", "authalicRadius", "meridianQuadrant", "wkt", "proj"},
       {"semiMajorAxis", "storedSemiMinorAxis"}},
      {"6378137",
       "0",
       {},
       {"semiMajorAxis", "inverseFlattening", "semiMinorAxis", "semiMinorAxisDifference",
        "flattening", "thirdFlattening", "meanRadius", "volumetricRadius", "polarRadiusOfCurvature",
        "meridianQuadrant", "wkt", "proj"}},
      {"",
       "298.257223563",
       {"semiMajorAxis", "semiMinorAxis", "meanRadius", "authalicRadius", "volumetricRadius",
        "polarRadiusOfCurvature", "meridianQuadrant", "wkt", "proj"},
       {"inverseFlattening", "flattening", "secondEccentricitySquared"}},
  };
  for (const auto& c : cases) {
    TypeInto(form->dbtxtSemiMajorAxis, c.a);
    TypeInto(form->dbtxtFlattening, c.invF);
    auto values = Details();
    for (const QString& name : c.dashed)
      EXPECT_EQ(values[name], "—") << name.toStdString() << " " << c.invF.toStdString();
    for (const QString& name : c.shown)
      EXPECT_NE(values[name], "—") << name.toStdString() << " " << c.invF.toStdString();
  }
  EXPECT_TRUE(answers.Seen().empty());
  EXPECT_EQ(RecordSet().PendingUpdates().size(), 0u);  // nothing settled
}

// A settings file the editor cannot use: the error is shown, no database is
// opened, and F2 then shows dashes, with no error of its own.
TEST_F(LookupKeysTest, DetailsWithNoDatabaseOpenAfterASettingsError) {
  const std::string settings =
      std::string(std::getenv("XDG_CONFIG_HOME")) + "/ellipsoid-editor/ellipsoid-editor.conf";
  std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
  std::ofstream(settings) << "[General]\nDatabaseDirectory=geodesy\n";
  answers.Expect(PressEnter());
  Start();
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.contains("absolute path"));
  auto values = Details();
  EXPECT_EQ(values["databaseFile"], "—");
  EXPECT_EQ(answers.Seen().size(), 1u);  // F2 raised no error
}

TEST_F(LookupKeysTest, DetailsCopyButtonsPutTheTextsOnTheClipboard) {
  session.CreateSampleDatabase();
  Start();
  for (const char* name : {"wkt", "proj"}) {
    QString shown;
    dialogs.Expect([&](QDialog* dialog) {
      shown = dialog->findChild<QLineEdit*>(name)->text();
      QTest::mouseClick(dialog->findChild<QPushButton*>(QString(name) + "Copy"), Qt::LeftButton);
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    Press(Qt::Key_F2);
    EXPECT_EQ(Clipboard()->text(), shown);
  }
  EXPECT_EQ(Clipboard()->text(), "+a=6378137 +rf=298.257222101");
}

TEST_F(LookupKeysTest, CopyAsWktFromTheBoxes) {
  session.CreateSampleDatabase();
  Start();
  Press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Clipboard()->text(),
            R"(ELLIPSOID["CGCS2000",6378137,298.257222101,LENGTHUNIT["metre",1]])");
  // As Apply reads them: the name trimmed, the numbers as typed.
  TypeInto(form->dbcboEllipsoidName, R"(  IERS "2003" )");
  TypeInto(form->dbtxtSemiMajorAxis, "6378136.60");
  TypeInto(form->dbtxtFlattening, "298.25642");
  Press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Clipboard()->text(),
            R"(ELLIPSOID["IERS ""2003""",6378136.6,298.25642,LENGTHUNIT["metre",1]])");
  // A half-typed number: a message, and the clipboard keeps what it held.
  TypeInto(form->dbtxtFlattening, "298.");
  TypeInto(form->dbtxtSemiMajorAxis, "6e");
  answers.Expect(PressEnter());
  Press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(answers.Seen()[0].text, kCopySemiMajorNotNumber);
  EXPECT_TRUE(Clipboard()->text().startsWith("ELLIPSOID[\"IERS"));
  EXPECT_EQ(RecordSet().PendingUpdates().size(), 0u);
}

// A sphere stored in the table (1/f 0, B = A): Details shows every figure of
// it and texts PROJ takes, Copy as WKT copies it, and Apply on the untouched
// row keeps the window's rule for a zero 1/f (B would divide by it): the
// error, nothing written, Apply still on.
TEST_F(LookupKeysTest, ASphereRowInDetailsCopyAsWktAndApply) {
  session.CreateTableWithRows({"'Authalic sphere', 'SPH', 6371007, 6371007, 0",
                               "'WGS 84', '7030', 6378137, 6356752.314245179, 298.257223563"});
  Start();
  ASSERT_EQ(form->dbtxtEllipsoidCode->Text(), "SPH");
  const QString radius = "6371007";
  const QString quadrant = QString::fromStdString(
      SignificantText(static_cast<double>(6371007.0L * std::numbers::pi_v<long double> / 2), 17));
  const std::map<QString, QString> expected = {
      {"semiMajorAxis", radius},
      {"inverseFlattening", "0"},
      {"semiMinorAxis", radius},
      {"storedSemiMinorAxis", radius},
      {"semiMinorAxisDifference", "0"},
      {"flattening", "0"},
      {"eccentricitySquared", "0"},
      {"secondEccentricitySquared", "0"},
      {"thirdFlattening", "0"},
      {"meanRadius", radius},
      {"authalicRadius", radius},
      {"volumetricRadius", radius},
      {"polarRadiusOfCurvature", radius},
      {"meridianQuadrant", quadrant},
      {"wkt", R"(ELLIPSOID["Authalic sphere",6371007,0,LENGTHUNIT["metre",1]])"},
      {"proj", "+R=6371007"},
      {"rowsWithCode", "1"},
  };
  const std::map<QString, QString> values = Details();
  for (const auto& [name, value] : expected) {
    ASSERT_TRUE(values.contains(name)) << name.toStdString();
    EXPECT_EQ(values.at(name), value) << name.toStdString();
  }
  EXPECT_EQ(quadrant.left(8), "10007554");  // pi/2 a, about 10,007.55 km

  Press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Clipboard()->text(), expected.at("wkt"));
  EXPECT_TRUE(answers.Seen().empty());

  const std::optional<std::string> before =
      QueryValue(session.DatabasePath(),
                 "SELECT group_concat(quote(A) || quote(B) || quote(INV_F)) FROM ELLIPSOIDS");
  answers.Expect(PressEnter());
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith("Division by zero.\n\n"));
  EXPECT_EQ(answers.Seen()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(QueryValue(session.DatabasePath(),
                       "SELECT group_concat(quote(A) || quote(B) || quote(INV_F)) FROM ELLIPSOIDS"),
            before);
  EXPECT_TRUE(form->cmdApply->isEnabled());
}

// Clipboard text -> the boxes of a pending New entry.
TEST_F(LookupKeysTest, PasteEachDefinitionFormIntoANewEntry) {
  session.CreateSampleDatabase();
  Start();
  const struct {
    QString clipboard;
    QStringList boxes;  // name, code, a, 1/f
  } cases[] = {
      {R"(ELLIPSOID["IERS 2003",6378136.6,298.25642,LENGTHUNIT["metre",1]])",
       {"IERS 2003", "", "6378136.6", "298.25642"}},
      {R"(SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]])",
       {"Bessel 1841", "7004", "6377397.155", "299.1528128"}},
      {"+a=6378136.3 +rf=298.257", {"", "", "6378136.3", "298.257"}},
      // PROJ recognises the figure by its axes. 1/f is derived from b; the
      // box holds the shortest text of that double, not the display's 15
      // digits.
      {"+a=6378137 +b=6356752.314245",
       {"WGS 84", "", "6378137",
        QString::fromStdString(
            ShortestBoxText(*InverseFlatteningFromAxes(6378137, 6356752.314245)))}},
      {"+ellps=intl", {"International 1924 (Hayford 1909, 1910)", "", "6378388", "297"}},
      {"EPSG:7030", {"WGS 84", "7030", "6378137", "298.257223563"}},
      {R"(ELLIPSOID["Clarke ft",20926348,294.26,LENGTHUNIT["US survey foot",0.304800609601219]])",
       {"Clarke ft", "", QString::fromStdString(ShortestBoxText(6378363.627127255)), "294.26"}},
  };
  QTest::mouseClick(form->cmdNew, Qt::LeftButton);
  for (const auto& c : cases) {
    for (QWidget* box :
         std::initializer_list<QWidget*>{form->dbcboEllipsoidName, form->dbtxtEllipsoidCode,
                                         form->dbtxtSemiMajorAxis, form->dbtxtFlattening})
      TypeInto(box, "");
    Clipboard()->setText(c.clipboard);
    Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Boxes(), c.boxes) << c.clipboard.toStdString();
    EXPECT_EQ(RecordSet().State(), TDataSetState::dsInsert);
  }
  EXPECT_TRUE(answers.Seen().empty());
}

// Apply checks the pasted entry as if typed, and writes b from it.
TEST_F(LookupKeysTest, APastedEntryIsAppliedAsTyped) {
  session.CreateSampleDatabase();
  Start();
  QTest::mouseClick(form->cmdNew, Qt::LeftButton);
  TypeInto(form->dbtxtEllipsoidCode, "IERS03");
  Clipboard()->setText(R"(ELLIPSOID["IERS 2003",6378136.6,298.25642,LENGTHUNIT["metre",1]])");
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  EXPECT_EQ(
      QuerySql(session.DatabasePath(), "SELECT NAME, A, INV_F FROM ELLIPSOIDS WHERE CODE='IERS03'"),
      (std::vector<SqlRow>{{"IERS 2003", "6378136.6", "298.25642"}}));
  EXPECT_EQ(QueryDouble(session.DatabasePath(), "SELECT B FROM ELLIPSOIDS WHERE CODE='IERS03'"),
            6356751.8579716478);
  // Below the new-entry bound: the warning of a typed entry.
  QTest::mouseClick(form->cmdNew, Qt::LeftButton);
  TypeInto(form->dbcboEllipsoidName, "Small");
  TypeInto(form->dbtxtEllipsoidCode, "SMALL");
  Clipboard()->setText("+a=6000000 +rf=300");
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  answers.Expect(PressEnter());
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(answers.Seen()[0].text,
            "Semi-major axis must be the number and its value must > 6,377,000 m.?");
  EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT COUNT(*) FROM ELLIPSOIDS"), "50");
}

// Paste then Apply stores PROJ's doubles to the last bit, also after the
// boxes have been left and entered again.
TEST_F(LookupKeysTest, APastedDefinitionIsStoredToTheLastBit) {
  session.CreateSampleDatabase();
  Start();
  for (const char* definition : {"EPSG:7046", "EPSG:7004", "EPSG:7030", "EPSG:7019"}) {
    const TDefinitionReading reading = ReadEllipsoidDefinition(definition);
    ASSERT_EQ(reading.status, TDefinitionStatus::Read) << definition;
    QTest::mouseClick(form->cmdNew, Qt::LeftButton);
    Clipboard()->setText(definition);
    Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    const std::string code = "P" + reading.definition.code;
    TypeInto(form->dbtxtEllipsoidCode, QString::fromStdString(code));
    // Through every box once: leaving and entering re-shows them.
    for (QWidget* box : std::initializer_list<QWidget*>{
             form->dbtxtSemiMajorAxis, form->dbtxtFlattening, form->dbcboEllipsoidName})
      FocusByTab(box);
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    const std::string where = " FROM ELLIPSOIDS WHERE CODE='" + code + "'";
    EXPECT_EQ(QueryDouble(session.DatabasePath(), "SELECT A" + where),
              reading.definition.semiMajorAxis)
        << definition;
    EXPECT_EQ(QueryDouble(session.DatabasePath(), "SELECT INV_F" + where),
              reading.definition.inverseFlattening)
        << definition;
  }
  EXPECT_TRUE(answers.Seen().empty());
}

// A name or code an earlier paste put there goes when a definition without
// one is pasted; what the user typed stays.
TEST_F(LookupKeysTest, APasteNeverLeavesAnEarlierPastesNameBesideItsFigures) {
  session.CreateSampleDatabase();
  Start();
  QTest::mouseClick(form->cmdNew, Qt::LeftButton);
  Clipboard()->setText("EPSG:7030");
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  Clipboard()->setText("+a=6377397.155 +b=6356078.963");
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  const TDefinitionReading bessel = ReadEllipsoidDefinition("+a=6377397.155 +b=6356078.963");
  const QStringList besselBoxes = Boxes();
  EXPECT_NE(besselBoxes[0], "WGS 84");
  EXPECT_EQ(besselBoxes[0], QString::fromStdString(bessel.definition.name));
  EXPECT_EQ(besselBoxes[1], "");
  EXPECT_EQ(besselBoxes[2], "6377397.155");

  // Typed by the user: kept under a definition that gives neither.
  TypeInto(form->dbcboEllipsoidName, "Mine");
  TypeInto(form->dbtxtEllipsoidCode, "MINE1");
  Clipboard()->setText("+a=6378136.3 +rf=298.257");
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Boxes(), (QStringList{"Mine", "MINE1", "6378136.3", "298.257"}));
  // Typed over a pasted name: kept too.
  Clipboard()->setText("EPSG:7030");
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  TypeInto(form->dbcboEllipsoidName, "WGS 84");
  Clipboard()->setText("+a=6378136.3 +rf=298.257");
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Boxes(), (QStringList{"WGS 84", "", "6378136.3", "298.257"}));
  EXPECT_TRUE(answers.Seen().empty());
}

// Huge clipboards: a refusal with its reason or a definition, never a crash
// nor a wait, and a New entry pending all along; a 40,000-character name is
// pasted whole. Megabytes of PROJ parameters, which PROJ reads in a time that
// grows with their square, never reach it.
TEST_F(LookupKeysTest, PasteOfHugeClipboards) {
  session.CreateSampleDatabase();
  Start();
  QTest::mouseClick(form->cmdNew, Qt::LeftButton);
  TypeInto(form->dbtxtEllipsoidCode, "HUGE");
  const QString megabyte(1 << 20, QChar('x'));
  const QString name(40000, QChar('n'));
  QString parameters = "+a=6378137 +rf=298.257223563";
  while (parameters.size() < 4'000'000) parameters += " +x_0=1";
  const struct {
    QString clipboard;
    QString message;  // empty: read
  } cases[] = {
      {megabyte, kPasteNoDefinition},
      {"A" + QString(1 << 20, QChar('[')), kPasteTooLarge},
      {QString(1 << 20, QChar('+')), kPasteTooLarge},
      {parameters, kPasteTooLarge},
      {"EPSG:" + QString(1 << 20, QChar('7')), kPasteNoDefinition},
      {QString::fromLatin1(QByteArray(1 << 20, '\x01')), kPasteNoDefinition},
      {"ELLIPSOID[\"" + megabyte + "\",6378137,298.257223563]", kPasteTooLarge},
      {"ELLIPSOID[\"" + name + "\",6378137,298.257223563,LENGTHUNIT[\"metre\",1]]", ""},
  };
  for (const auto& c : cases) {
    const std::string what = c.clipboard.left(20).toStdString();
    const size_t before = answers.Seen().size();
    if (!c.message.isEmpty()) answers.Expect(PressEnter());
    Clipboard()->setText(c.clipboard);
    const auto start = std::chrono::steady_clock::now();
    Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << what;
    ASSERT_EQ(answers.Seen().size() - before, c.message.isEmpty() ? 0u : 1u) << what;
    if (!c.message.isEmpty()) {
      EXPECT_EQ(answers.Seen().back().text, c.message) << what;
    }
    EXPECT_TRUE(form->NewRecordState());
    EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "HUGE");
  }
  EXPECT_EQ(form->dbcboEllipsoidName->Text(), name);
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  EXPECT_EQ(
      QueryValue(session.DatabasePath(), "SELECT LENGTH(NAME) FROM ELLIPSOIDS WHERE CODE='HUGE'"),
      "40000");
}

// A sphere, a text that is no definition, and PROJ missing: a message each,
// and the boxes as they were.
TEST_F(LookupKeysTest, PasteRefusals) {
  session.CreateSampleDatabase();
  Start();
  QTest::mouseClick(form->cmdNew, Qt::LeftButton);
  TypeInto(form->dbcboEllipsoidName, "Typed");
  const QStringList typed = Boxes();
  const struct {
    QString clipboard;
    QString message;
    bool projMissing;
  } cases[] = {
      {"+R=6371000", kPasteSphere, false},
      {R"(ELLIPSOID["Sphere",6371000,0,LENGTHUNIT["metre",1]])", kPasteSphere, false},
      {"garbage", kPasteNoDefinition, false},
      {"", kPasteNoDefinition, false},
      {"EPSG:7030", kPasteProjMissing, true},
  };
  for (const auto& c : cases) {
    if (c.projMissing) ReloadProjLibraryForTesting("libproj-not-installed.so.25");
    Clipboard()->setText(c.clipboard);
    answers.Expect(PressEnter());
    Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(answers.Seen().empty());
    EXPECT_EQ(answers.Seen().back().text, c.message) << c.clipboard.toStdString();
    EXPECT_EQ(Boxes(), typed) << c.clipboard.toStdString();
  }
  ReloadProjLibraryForTesting(kProjSoname);
  // The rest works without PROJ, and with it back the paste goes.
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "7030");
}

TEST_F(LookupKeysTest, PasteOutsideNewDoesNothing) {
  session.CreateSampleDatabase();
  Start();
  const QStringList shown = Boxes();
  Clipboard()->setText("EPSG:7030");
  Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Boxes(), shown);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsBrowse);
  EXPECT_TRUE(answers.Seen().empty());
}
