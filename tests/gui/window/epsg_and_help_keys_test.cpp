// New from EPSG (Ctrl+Shift+N) and the help (F1), pressed on the real window
// with the real PROJ and answered as a person would.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <set>

#include "gui/window/epsg_dialog.h"
#include "gui/window/help_dialog.h"
#include "lib/data/sql_query.h"
#include "lib/proj/epsg_ellipsoids.h"
#include "lib/proj/proj_library.h"
#include "support/child_process.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/own_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Whether a PROJ library is mapped into this process.
// The codes the dialog shows, in order.
std::vector<std::string> ShownCodes(TEpsgDialog* dialog) {
  std::vector<std::string> codes;
  QTreeWidget* list = dialog->List();
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (!list->topLevelItem(i)->isHidden())
      codes.push_back(list->topLevelItem(i)->text(0).toStdString());
  return codes;
}

QTreeWidgetItem* Row(TEpsgDialog* dialog, const QString& code) {
  const auto found = dialog->List()->findItems(code, Qt::MatchExactly, 0);
  return found.isEmpty() ? nullptr : found.front();
}

// A table without GRS 1980 (7019), with WGS 84 (7030) under a name of its
// own and International 1924 (7022) coded with blanks around.
const std::vector<std::string> kRows = {
    "'WGS 84 as kept here', '7030', 6378137, 6356752.3142451793, 298.257223563",
    "'Intl', ' 7022 ', 6378388, 6356911.9461279465, 297",
    "'Local', 'LOC1', 6378000, 6356000, 290",
};

class EpsgAndHelpKeysTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& rows = kRows) {
    session.CreateTableWithRows(rows);
    form = session.Start();
  }
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    PressKey(form, key, modifiers);
  }
  // Ctrl+Shift+N; `act` runs on the open dialog.
  void NewFromEpsg(std::function<void(TEpsgDialog*)> act) {
    dialogs.Expect([act](QDialog* dialog) {
      auto* epsg = qobject_cast<TEpsgDialog*>(dialog);
      ASSERT_NE(epsg, nullptr);
      EXPECT_EQ(epsg->windowTitle(), "New Ellipsoid from EPSG");
      act(epsg);
    });
    Press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogs.Pending(), 0u);
  }
  QStringList Boxes() {
    return {form->dbcboEllipsoidName->Text(), form->dbtxtEllipsoidCode->Text(),
            form->dbtxtSemiMajorAxis->Text(), form->dbtxtFlattening->Text()};
  }
  TSQLQuery& RecordSet() { return *form->BrowseRecordSet(); }

  EditorSession session;
  DialogAnswers answers;
  OwnDialogs dialogs;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

// PROJ is loaded when the dialog first opens; then 7019 and Enter start a
// New entry with EPSG's GRS 1980, and Apply stores its a and 1/f bit for
// bit, with B derived.
TEST_F(EpsgAndHelpKeysTest, TypingACodeAndEnterAddsGrs1980BitForBit) {
  if (RanInAFreshProcess()) return;  // one where no earlier test mapped PROJ
  Start();
  ASSERT_FALSE(ProjLibraryMapped());
  NewFromEpsg([](TEpsgDialog* dialog) {
    QTest::keyClicks(dialog->FilterBox(), "7019");
    EXPECT_EQ(ShownCodes(dialog), std::vector<std::string>{"7019"});
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
  });
  EXPECT_TRUE(ProjLibraryMapped());
  EXPECT_EQ(Boxes(), (QStringList{"GRS 1980", "7019", "6378137", "298.257222101"}));
  // As after New...: a pending insert, New off, Apply on.
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsInsert);
  EXPECT_TRUE(form->NewRecordState());
  EXPECT_FALSE(form->cmdNew->isEnabled());
  EXPECT_TRUE(form->cmdApply->isEnabled());

  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  const std::string projDb = ProjLibrary().context_get_database_path(ProjLibrary().Context());
  for (const char* column : {"A", "INV_F"}) {
    const std::string epsgColumn =
        column == std::string("A") ? "semi_major_axis" : "inv_flattening";
    const double stored =
        QueryDouble(session.DatabasePath(),
                    std::string("SELECT ") + column + " FROM ELLIPSOIDS WHERE CODE='7019'");
    const double epsg = QueryDouble(
        projDb, "SELECT " + epsgColumn + " FROM ellipsoid WHERE auth_name='EPSG' AND code=7019");
    EXPECT_EQ(std::memcmp(&stored, &epsg, sizeof stored), 0) << column;
  }
  EXPECT_EQ(QueryDouble(session.DatabasePath(), "SELECT B FROM ELLIPSOIDS WHERE CODE='7019'"),
            6356752.3141403561);
  EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE='7019'"),
            "GRS 1980");
  EXPECT_TRUE(answers.Seen().empty());
}

// Numbers whose shortest texts need more than the 15 digits a box shows of a
// stored value: Everest 1830's 1/f, Bessel Namibia's a. Each is taken, then
// applied, and the file holds PROJ's double to the last bit.
TEST_F(EpsgAndHelpKeysTest, EveryDigitOfEpsgsNumbersReachesTheFile) {
  Start();
  const TEpsgList list = ListEpsgEllipsoids();
  for (const char* code : {"7042", "7046"}) {
    const auto listed = std::find_if(list.ellipsoids.begin(), list.ellipsoids.end(),
                                     [code](const TEpsgEllipsoid& e) { return e.code == code; });
    ASSERT_NE(listed, list.ellipsoids.end()) << code;
    NewFromEpsg([code](TEpsgDialog* dialog) {
      QTest::keyClicks(dialog->FilterBox(), code);
      QTest::keyClick(dialog->FilterBox(), Qt::Key_Return);
    });
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    const std::string where = std::string(" FROM ELLIPSOIDS WHERE CODE='") + code + "'";
    const double taken[] = {listed->semiMajorAxis, *InverseFlatteningTaken(*listed)};
    const double stored[] = {QueryDouble(session.DatabasePath(), "SELECT A" + where),
                             QueryDouble(session.DatabasePath(), "SELECT INV_F" + where)};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(std::memcmp(&stored[i], &taken[i], sizeof(double)), 0)
          << code << (i == 0 ? " A: " : " INV_F: ") << std::setprecision(17) << stored[i]
          << " stored for " << taken[i];
    }
  }
  EXPECT_TRUE(answers.Seen().empty());
}

// Typed text -> the codes listed, by a code, a name or another name that
// PROJ's database knows, in any letter case.
TEST_F(EpsgAndHelpKeysTest, TheListNarrowsByCodeNameOrAlias) {
  Start();
  const struct {
    const char* typed;
    std::vector<std::string> codes;
  } cases[] = {
      {"krasovsky", {"7024"}},       // an alias only ("Krasovsky_1940")
      {"KRASOVSKY 1940", {"7024"}},  // its underscore read as a blank
      {"Krassowsky", {"7024"}},      // the name
      {" 7019 ", {"7019"}},          // a code, blanks ignored
      {"701", {}},                   // part of a code is no code
      // and GRS 1980 Authalic Sphere, and CGCS2000, whose figure is PROJ's
      // "GRS 1980(IUGG, 1980)"
      {"grs 1980", {"1024", "7019", "7048"}},
      {"bessel", {"7004", "7005", "7046"}},
      {"nonesuch", {}},
  };
  NewFromEpsg([&](TEpsgDialog* dialog) {
    EXPECT_GT(ShownCodes(dialog).size(), 40u);  // every one before anything is typed
    for (const auto& c : cases) {
      dialog->FilterBox()->setText(c.typed);
      EXPECT_EQ(ShownCodes(dialog), c.codes) << c.typed;
    }
    // Enter without a match says so and stays.
    answers.Expect(PressEnter());
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Escape);
  });
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(answers.Seen()[0].text, "No EPSG ellipsoid matches \"nonesuch\".");
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(form->NewRecordState());
}

// What geodesists type: case, blanks, hyphens, underscores and dots aside,
// and PROJ's own names of its built-in ellipsoids (intl, krass, GRS67),
// which find the EPSG entries of the same figure.
TEST_F(EpsgAndHelpKeysTest, SearchFindsWhatGeodesistsType) {
  Start();
  const struct {
    const char* typed;
    std::vector<std::string> codes;
  } cases[] = {
      {"Hayford", {"7022"}},       // PROJ's description of intl
      {"intl", {"7022", "7055"}},  // PROJ's short name; Clarke_1880_Intl_Ft
      {"WGS72", {"7043"}},         // "WGS 72" without its blank
      {"GRS 67", {"7036"}},        // PROJ's GRS67, GRS 1967's figure
      {"pz.90", {"7054"}},         // "PZ-90"
      {"CGCS 2000", {"1024"}},     // "CGCS2000"
      {"Krassovsky", {"7024"}},    // PROJ's "Krassovsky, 1942"
      {"krass", {"7024"}},
  };
  NewFromEpsg([&](TEpsgDialog* dialog) {
    for (const auto& c : cases) {
      dialog->FilterBox()->setText(c.typed);
      EXPECT_EQ(ShownCodes(dialog), c.codes) << c.typed;
    }
    EXPECT_TRUE(Row(dialog, "7022")->toolTip(1).contains("intl"));
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Escape);
  });
  EXPECT_TRUE(answers.Seen().empty());
}

// Entries whose numbers New refuses say why in the list, before anyone
// takes one: the bound, or that it is a sphere (which taking it then says);
// the others say nothing.
TEST_F(EpsgAndHelpKeysTest, EntriesNewRefusesAreMarkedWithTheReason) {
  Start();
  NewFromEpsg([](TEpsgDialog* dialog) {
    EXPECT_EQ(dialog->List()->headerItem()->text(5), "New refuses");
    EXPECT_EQ(Row(dialog, "7022")->text(5), kEpsgRefusedFlattening);     // 1/f = 297
    EXPECT_EQ(Row(dialog, "7012")->text(5), kEpsgRefusedFlattening);     // Clarke 1880 (RGS)
    EXPECT_EQ(Row(dialog, "1026")->text(5), kEpsgRefusedSemiMajorAxis);  // Zach 1812
    EXPECT_EQ(Row(dialog, "7030")->text(5), "");
    // Every sphere listed (1/f "sphere") and no other entry says it is one.
    std::vector<std::string> spheres, markedSpheres;
    for (int i = 0; i < dialog->List()->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = dialog->List()->topLevelItem(i);
      if (row->text(3) == "sphere") spheres.push_back(row->text(0).toStdString());
      if (row->text(5) == kEpsgRefusedSphere) markedSpheres.push_back(row->text(0).toStdString());
    }
    EXPECT_EQ(markedSpheres, spheres);
    EXPECT_NE(std::find(spheres.begin(), spheres.end(), "7048"), spheres.end());
    EXPECT_NE(std::find(spheres.begin(), spheres.end(), "7052"), spheres.end());
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Escape);
  });
}

// Names and other names in other scripts match in any letter case: a list
// of the dialog's own, since EPSG's names are all in Latin letters.
TEST_F(EpsgAndHelpKeysTest, NamesMatchInAnyScriptAndCase) {
  TEpsgList list{TEpsgListStatus::Listed, {}, "v0"};
  list.ellipsoids.push_back({"9001", "Ελλειψοειδές Αθηνών", {}, 6378000, 0, false, 300, {}});
  list.ellipsoids.push_back({"9002", "Local", {"Красовского_1940"}, 6378245, 0, false, 298.3, {}});
  list.ellipsoids.push_back({"9003", "เอเวอเรสต์ 1830", {}, 6377276.345, 0, false, 300.8017, {}});
  TEpsgDialog dialog(nullptr, list, {});
  const struct {
    const char* typed;
    std::vector<std::string> codes;
  } cases[] = {
      {"ΕΛΛΕΙΨΟΕΙΔΈΣ", {"9001"}}, {"αθηνών", {"9001"}}, {"КРАСОВСКОГО 1940", {"9002"}},
      {"เอเวอเรสต์", {"9003"}},    {"9003", {"9003"}},
  };
  for (const auto& c : cases) {
    dialog.FilterBox()->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(ShownCodes(&dialog), c.codes) << c.typed;
  }
}

// A code in the table shows the name it has there, a code with blanks
// around too; the others show none.
TEST_F(EpsgAndHelpKeysTest, CodesInTheTableAreMarkedWithTheirNames) {
  Start();
  NewFromEpsg([](TEpsgDialog* dialog) {
    EXPECT_EQ(Row(dialog, "7030")->text(4), "WGS 84 as kept here");
    EXPECT_EQ(Row(dialog, "7022")->text(4), "Intl");
    EXPECT_EQ(Row(dialog, "7019")->text(4), "");
    EXPECT_EQ(Row(dialog, "7030")->text(1), "WGS 84");
    EXPECT_EQ(Row(dialog, "7030")->text(3), "298.257223563");
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Escape);
  });
  EXPECT_TRUE(RecordSet().AllRowsRead());
}

// A sphere is listed but not taken; Escape then leaves the window as it was.
TEST_F(EpsgAndHelpKeysTest, ASphereIsRefusedAndEscapeChangesNothing) {
  Start();
  const QStringList shown = Boxes();
  NewFromEpsg([&](TEpsgDialog* dialog) {
    QTest::keyClicks(dialog->FilterBox(), "7048");
    EXPECT_EQ(Row(dialog, "7048")->text(3), "sphere");
    EXPECT_EQ(Row(dialog, "7048")->text(5), "a sphere");
    answers.Expect(PressEnter());
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
  });
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(answers.Seen()[0].title, "New Ellipsoid from EPSG");
  EXPECT_EQ(answers.Seen()[0].text,
            "GRS 1980 Authalic Sphere (EPSG 7048) is a sphere, which the flattening (1/f) cannot "
            "hold; it cannot be taken.");
  EXPECT_EQ(Boxes(), shown);
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(form->NewRecordState());
  EXPECT_TRUE(form->cmdNew->isEnabled());
}

// Down in the box and a double-click choose other rows; a pending New entry
// is filled rather than a second one started. EPSG gives Hughes 1980 by a
// and b: its 1/f is derived from them in extended precision and rounded once.
TEST_F(EpsgAndHelpKeysTest, DownAndDoubleClickFillThePendingNewEntry) {
  Start();
  QTest::mouseClick(form->cmdNew, Qt::LeftButton);
  TypeInto(form->dbcboEllipsoidName, "typed first");
  NewFromEpsg([](TEpsgDialog* dialog) {
    QTest::keyClicks(dialog->FilterBox(), "airy");
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Down);
    EXPECT_EQ(dialog->List()->currentItem()->text(0), "7002");
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Return);
  });
  EXPECT_EQ(Boxes(), (QStringList{"Airy Modified 1849", "7002", "6377340.189", "299.3249646"}));
  NewFromEpsg([](TEpsgDialog* dialog) {
    QTreeWidgetItem* row = Row(dialog, "7058");
    dialog->List()->scrollToItem(row);
    const QPoint middle = dialog->List()->visualItemRect(row).center();
    QTest::mouseClick(dialog->List()->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseDClick(dialog->List()->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
  });
  EXPECT_EQ(Boxes().mid(0, 3), (QStringList{"Hughes 1980", "7058", "6378273"}));
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsInsert);
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  // a / (a - b) of EPSG's doubles, to 200 bits, rounded to a double.
  EXPECT_EQ(QueryDouble(session.DatabasePath(), "SELECT INV_F FROM ELLIPSOIDS WHERE CODE='7058'"),
            298.279411123064);
  EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE='7058'"),
            "Hughes 1980");
  EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT COUNT(*) FROM ELLIPSOIDS"), "4");
  EXPECT_TRUE(answers.Seen().empty());
}

// An EPSG entry is checked as a typed one: Clarke 1866's 1/f is below the
// bound of a new entry, so Apply warns and writes nothing.
TEST_F(EpsgAndHelpKeysTest, AnEntryBeyondTheNewBoundsIsRefusedAsTyped) {
  Start();
  NewFromEpsg([](TEpsgDialog* dialog) {
    QTest::keyClicks(dialog->FilterBox(), "7008");
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Return);
  });
  answers.Expect(PressEnter());
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(answers.Seen()[0].text, "Flattening must be the number and its value must > 297 m.?");
  EXPECT_EQ(QueryValue(session.DatabasePath(), "SELECT COUNT(*) FROM ELLIPSOIDS"), "3");
  EXPECT_TRUE(form->NewRecordState());
}

// Over a row whose box holds a half-typed number, the EPSG entry starts as
// New... does: the typed text goes with the row's edit, no error is shown,
// and Apply inserts the new row alone.
TEST_F(EpsgAndHelpKeysTest, OverAHalfTypedNumberTheEntryStartsAsNewDoes) {
  Start();
  TypeInto(form->dbtxtFlattening, "1e");
  NewFromEpsg([](TEpsgDialog* dialog) {
    QTest::keyClicks(dialog->FilterBox(), "7019");
    QTest::keyClick(dialog->FilterBox(), Qt::Key_Return);
  });
  EXPECT_EQ(Boxes(), (QStringList{"GRS 1980", "7019", "6378137", "298.257222101"}));
  EXPECT_EQ(RecordSet().State(), TDataSetState::dsInsert);
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  EXPECT_EQ(QuerySql(session.DatabasePath(), "SELECT CODE, INV_F FROM ELLIPSOIDS ORDER BY rowid"),
            (std::vector<SqlRow>{{"7030", "298.257223563"},
                                 {" 7022 ", "297.0"},
                                 {"LOC1", "290.0"},
                                 {"7019", "298.257222101"}}));
  EXPECT_TRUE(answers.Seen().empty());
}

// Without PROJ, or with PROJ but no database of its own, the key says so and
// opens nothing; with both back the list opens.
TEST_F(EpsgAndHelpKeysTest, WithoutProjOrItsDatabaseTheKeySaysSo) {
  Start();
  TempDir emptyData;
  const struct {
    const char* soname;
    const char* projData;  // PROJ's data folder; null for its own
    QString message;
  } cases[] = {
      {"libproj-not-installed.so.25", nullptr, kEpsgProjMissing},
      {kProjSoname, emptyData.Path().c_str(), kEpsgNoDatabase},
  };
  for (const auto& c : cases) {
    if (c.projData != nullptr) setenv("PROJ_DATA", c.projData, 1);
    ReloadProjLibraryForTesting(c.soname);
    answers.Expect(PressEnter());
    Press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(answers.Seen().empty());
    EXPECT_EQ(answers.Seen().back().text, c.message);
    unsetenv("PROJ_DATA");
  }
  EXPECT_EQ(dialogs.Opened(), 0);
  EXPECT_FALSE(form->NewRecordState());
  ReloadProjLibraryForTesting(kProjSoname);
  NewFromEpsg([](TEpsgDialog* dialog) { QTest::keyClick(dialog->FilterBox(), Qt::Key_Escape); });
  EXPECT_EQ(answers.Seen().size(), 2u);
}

// F1 lists every key the window answers, the database file and where the
// safety copies go.
TEST_F(EpsgAndHelpKeysTest, F1ShowsEveryKeyTheFileAndTheSafetyCopies) {
  TempDir state;
  setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  Start();
  std::vector<std::string> listed;
  std::map<std::string, QString> boxes;
  QString texts;
  dialogs.Expect([&](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Ellipsoid Editor Help");
    for (QLabel* label : dialog->findChildren<QLabel*>()) texts += label->text();
    auto* keys = dialog->findChild<QTreeWidget*>("HelpKeys");
    ASSERT_NE(keys, nullptr);
    for (int i = 0; i < keys->topLevelItemCount(); ++i) {
      listed.push_back(keys->topLevelItem(i)->text(0).toStdString());
      EXPECT_FALSE(keys->topLevelItem(i)->text(1).isEmpty());
    }
    for (QLineEdit* box : dialog->findChildren<QLineEdit*>())
      boxes[box->objectName().toStdString()] = box->text();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  Press(Qt::Key_F1);
  EXPECT_EQ(dialogs.Pending(), 0u);
  EXPECT_EQ(listed,
            (std::vector<std::string>{"Alt+Left", "Alt+Right", "Ctrl+F", "F2", "Ctrl+Shift+C",
                                      "Ctrl+Shift+V", "Ctrl+Shift+N", "F1"}));
  // Every key the window has is listed, and nothing else.
  std::set<std::string> bound;
  for (QShortcut* shortcut : form->findChildren<QShortcut*>())
    bound.insert(shortcut->key().toString(QKeySequence::PortableText).toStdString());
  EXPECT_EQ(bound, std::set<std::string>(listed.begin(), listed.end()));
  EXPECT_EQ(boxes["helpDatabaseFile"], QString::fromStdString(session.DatabasePath()));
  EXPECT_EQ(boxes["helpSafetyCopies"],
            QString::fromStdString(state.Path() + "/ellipsoid-editor/backups"));
  // The README as the package installs it: share/doc beside the program's
  // bin directory, whatever the prefix (here the build tree's parent).
  const std::filesystem::path prefix =
      std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()).parent_path();
  EXPECT_TRUE(texts.contains(
      QString::fromStdString((prefix / "share/doc/ellipsoid-editor/README.md.gz").string())))
      << texts.toStdString();
  unsetenv("XDG_STATE_HOME");
}
