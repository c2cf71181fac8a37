// The program from start to exit, run in a child process: the start-up
// failures, the application error dialog and the exit codes.
#include <grp.h>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>

#include "gui/app/application.h"
#include "gui/app/editor_entry.h"
#include "gui/app/error_dialog.h"
#include "gui/app/unusable_settings.h"
#include "gui/window/frm_set_ellipsoid.h"
#include "lib/data/sql_query.h"
#include "lib/data/sql_transaction.h"
#include "lib/data/sqlite3_connection.h"
#include "support/child_process.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/program.h"
#include "support/sql_recorder.h"
#include "support/temp_dir.h"

namespace {

// Qt's application object keeps references to argc and argv, so these have static storage and
// outlive it.
int g_argc = 1;
char g_name[] = "ellipsoid-editor";
char* g_argv[] = {g_name, nullptr};

// A person at the program: answers its dialogs and, once the window is up,
// looks at it and then acts on it.
struct Person {
  std::vector<DialogAnswers::Answer> answers;
  // May be empty where no window is expected. Otherwise it has to close the form itself, because
  // Run does nothing more to end the program after calling it.
  std::function<void(TfrmSetEllipsoid*)> atWindow;
  int asUser = 0;  // a user id to run the program as; 0: the test's own
  // Set in the program's environment before it starts.
  std::vector<std::pair<std::string, std::string>> environment = {};
};

// Runs the whole program in a child process, which shares no memory with the test. What the child
// sees comes back through its exit code and the lines in child.log, so the checks are made in the
// parent after Run has returned.
class StartupTest : public ::testing::Test {
 protected:
  // The child inherits these variables. The data directory is made here but no database, and no
  // settings file either, so a test starts with the default directory until it changes something.
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    std::filesystem::create_directories(directory);
  }

  // Runs the program in a child; returns its exit code.
  int Run(const Person& person) {
    return RunInChild([&] {
      // The groups go first, because after setuid the process no longer has the right to change
      // them. 97 differs from the exit codes the tests expect, so a failed switch shows up as a
      // failure.
      if (person.asUser != 0 &&
          (setgroups(0, nullptr) != 0 || setgid(person.asUser) != 0 || setuid(person.asUser) != 0))
        return 97;
      // This has to come before the application object, since Qt takes the locale from the
      // environment when that object is built.
      for (const auto& [name, value] : person.environment) setenv(name.c_str(), value.c_str(), 1);
      SqlRecorder recorder;
      TApplication application(g_argc, g_argv);
      auto* answers = new DialogAnswers();  // lives until the process ends
      for (const auto& answer : person.answers) {
        // Logs two lines per dialog before answering it, as the box may be gone afterwards. Line
        // feeds become '|' so that a text of several lines stays one line in the log.
        answers->Expect([this, answer](QMessageBox* box) {
          log.Write("dialog " + box->windowTitle().toStdString() + ": " +
                    box->text().replace('\n', '|').toStdString());
          log.Write(std::string("window visible ") +
                    (frmSetEllipsoid != nullptr && frmSetEllipsoid->isVisible() ? "yes" : "no"));
          answer(box);
        });
      }
      // The person acts once the window is up and no dialog is open.
      QTimer atWindow;
      // The timer also fires inside a dialog's own event loop, hence the test for a modal widget:
      // without it the person would act on the window behind an open dialog.
      QObject::connect(&atWindow, &QTimer::timeout, [&] {
        if (frmSetEllipsoid == nullptr || !frmSetEllipsoid->isVisible() ||
            QApplication::activeModalWidget() != nullptr)
          return;
        // Stopped before the call, because simulated clicks and keys can process events and would
        // otherwise let the timer start the same action again.
        atWindow.stop();
        if (person.atWindow) person.atWindow(frmSetEllipsoid);
      });
      atWindow.start(10);
      const int code = RunEllipsoidEditor(application);
      // Written after the editor has returned, so the SQL lines stand behind the dialog and window
      // lines and say nothing about their order in time. Fetched rows are left out.
      for (const std::string& line : recorder.Trail())
        if (line != "ROW") log.Write("sql " + line);
      return code;
    });
  }

  // The SQL lines the child saw after its start-up.
  std::vector<std::string> ClosingSql() {
    // Drops what precedes the first ROLLBACK: BEGIN, SELECT, ROLLBACK, CLOSE gives ROLLBACK,
    // CLOSE. A trail without a ROLLBACK gives an empty list, even if other statements ran. If the
    // start-up itself rolled back, the list begins there.
    std::vector<std::string> sql;
    for (const std::string& line : log.Lines())
      if (line.starts_with("sql ")) sql.push_back(line.substr(4));
    while (!sql.empty() && sql.front() != "ROLLBACK") sql.erase(sql.begin());
    return sql;
  }
  // One dialog gives two entries, its text and the window's visibility at that moment, so a size
  // of 2 means a single dialog.
  std::vector<std::string> Dialogs() {
    std::vector<std::string> out;
    for (const std::string& line : log.Lines())
      if (line.starts_with("dialog ") || line.starts_with("window ")) out.push_back(line);
    return out;
  }

  // The order of these members matters: each of the later ones is initialised from a path built by
  // an earlier one, and `home` is destroyed last.
  TempDir home;
  std::string directory = home.File("data") + "/ellipsoid-editor";
  std::string database = directory + "/datums.s3db";
  ChildLog log{home.File("child.log")};
};

void ClickCancel(TfrmSetEllipsoid* form) {
  QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
}

// ApplicationErrorText breaks its lines with carriage returns, while Run replaces the line feeds
// of the box's text. Both become '|', so the two can be compared: "x" gives "dialog
// ellipsoid-editor: x.||Press OK to ignore and risk data corruption.|Press Cancel to kill the
// program."
std::string ErrorText(const std::string& message) {
  return "dialog ellipsoid-editor: " +
         ApplicationErrorText(QString::fromStdString(message)).replace('\r', '|').toStdString();
}

}  // namespace

TEST(ApplicationErrorText, PeriodAndTheTwoFixedSentences) {
  EXPECT_EQ(ApplicationErrorText("no such table: ELLIPSOIDS"),
            "no such table: ELLIPSOIDS.\r\rPress OK to ignore and risk data corruption.\r"
            "Press Cancel to kill the program.");
  // A message that already ends with a period gets no second one, and an empty message gets none.
  EXPECT_EQ(ApplicationErrorText("Dataset is read-only."),
            "Dataset is read-only.\r\rPress OK to ignore and risk data corruption.\r"
            "Press Cancel to kill the program.");
  EXPECT_EQ(ApplicationErrorText(""),
            "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.");
}

TEST_F(StartupTest, NormalStartShowsTheFirstEllipsoidAndEachCloseExitsWithZero) {
  CreateSampleDatabase(database);
  const std::vector<std::function<void(TfrmSetEllipsoid*)>> closes = {
      [](TfrmSetEllipsoid* form) { QTest::mouseClick(form->cmdOK, Qt::LeftButton); },
      ClickCancel,
      [](TfrmSetEllipsoid* form) { form->close(); },
  };
  for (const auto& close : closes) {
    // Removed between runs, or lines from the run before could satisfy the checks of this one.
    std::filesystem::remove(home.File("child.log"));
    const int code = Run({{}, [&](TfrmSetEllipsoid* form) {
                            log.Write("name " + form->dbcboEllipsoidName->Text().toStdString());
                            log.Write(std::string("new ") + (form->NewRecordState() ? "1" : "0"));
                            close(form);
                          }});
    EXPECT_EQ(code, 0);
    // With nothing edited, OK, Cancel and closing the window must all end the same way: one
    // rollback, then the connection closes.
    EXPECT_EQ(ClosingSql(), (std::vector<std::string>{"ROLLBACK", "CLOSE"}));
    const auto lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "name CGCS2000"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "new 0"), lines.end());
  }
}

// A German user's numbers: the start reads the decimal separator of the
// user's locale, so the boxes show a comma. The locale is made for the test
// (LOCPATH), and the child first checks that it is really in force.
TEST_F(StartupTest, TheBoxesShowNumbersInTheUsersLocale) {
  const std::string locales = home.File("locales");
  std::filesystem::create_directories(locales);
  // Compiles the locale into the temporary home, so the test does not depend on German being
  // installed. LOCPATH then tells the C library to look there.
  const CommandResult made =
      RunCommand({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"});
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  CreateSampleDatabase(database);
  const int code = Run({.answers = {},
                        .atWindow =
                            [&](TfrmSetEllipsoid* form) {
                              // The empty name makes newlocale read the environment, so this logs
                              // the separator the child really got, or "none" if the locale could
                              // not be loaded.
                              locale_t german = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
                              log.Write(std::string("radix ") +
                                        (german ? nl_langinfo_l(RADIXCHAR, german) : "none"));
                              if (german) freelocale(german);
                              log.Write("a " + form->dbtxtSemiMajorAxis->Text().toStdString());
                              log.Write("1/f " + form->dbtxtFlattening->Text().toStdString());
                              ClickCancel(form);
                            },
                        .environment = {{"LOCPATH", locales}, {"LC_ALL", "de_DE.UTF-8"}}});
  EXPECT_EQ(code, 0);
  const auto lines = log.Lines();
  // Checked first and fatal, so that a locale that failed to load is not mistaken for wrong number
  // formatting.
  ASSERT_NE(std::find(lines.begin(), lines.end(), "radix ,"), lines.end())
      << "the German locale was not in force";
  // No grouping: the axis must not turn into 6.378.137, although German groups digits with
  // periods.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "a 6378137"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "1/f 298,257222101"), lines.end())
      << ::testing::PrintToString(lines);
}

TEST_F(StartupTest, MissingDirectoryIsReportedBeforeTheWindowWhichOpensUnbound) {
  std::filesystem::remove_all(directory);
  const int code = Run(
      {{PressEnter()}, [&](TfrmSetEllipsoid* form) {
         log.Write(std::string("bound ") + (form->dbtxtSemiMajorAxis->DataSource() ? "yes" : "no"));
         log.Write(std::string("connected ") + (form->Connection()->Connected() ? "yes" : "no"));
         // The box has no data source, so the keys must leave it empty, which gives "typed []" in
         // the log.
         QTest::keyClicks(form->dbtxtSemiMajorAxis, "123");
         log.Write("typed [" + form->dbtxtSemiMajorAxis->Text().toStdString() + "]");
         ClickCancel(form);
       }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Dialogs(), (std::vector<std::string>{ErrorText("unable to open database file"),
                                                 "window visible no"}));
  const auto lines = log.Lines();
  for (const char* line : {"bound no", "connected no", "typed []"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  // Without a connection there was no transaction to end, so no ROLLBACK is recorded.
  EXPECT_TRUE(ClosingSql().empty());
}

TEST_F(StartupTest, MissingFileOrTableLeavesTheTransactionOpenAndClosingRollsItBack) {
  // The first pass has no file, the second has a database without the table. Both give the same
  // message, because SQLite creates a missing file as long as its directory exists.
  for (bool fileExists : {false, true}) {
    std::filesystem::remove(database);
    std::filesystem::remove(home.File("child.log"));
    if (fileExists) ExecSql(database, "CREATE TABLE OTHER (X)");
    const int code =
        Run({{PressEnter()}, [&](TfrmSetEllipsoid* form) {
               log.Write(std::string("active ") + (form->Transaction()->Active() ? "yes" : "no"));
               log.Write(std::string("open ") + (form->BrowseRecordSet()->Active() ? "yes" : "no"));
               form->close();
             }});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Dialogs(), (std::vector<std::string>{ErrorText("no such table: ELLIPSOIDS"),
                                                   "window visible no"}));
    const auto lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "active yes"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "open no"), lines.end());
    // The failed open gives back the read it took ("ROLLBACK", "BEGIN"); the
    // close then rolls back once.
    EXPECT_EQ(ClosingSql(), (std::vector<std::string>{"ROLLBACK", "BEGIN", "ROLLBACK", "CLOSE"}));
    // In the first pass this shows that the start left a newly created file behind.
    EXPECT_TRUE(std::filesystem::exists(database));
  }
}

TEST_F(StartupTest, CancelOrEscapeInTheStartUpDialogEndsWithZeroAndNoWindow) {
  for (auto answer : {ClickButton("Cancel"), PressEscape(), CloseBox()}) {
    std::filesystem::remove(home.File("child.log"));
    // Called just in case the window does appear, and its log line would then fail the checks
    // below.
    const int code = Run({{answer}, [&](TfrmSetEllipsoid*) { log.Write("window shown"); }});
    EXPECT_EQ(code, 0);
    const auto lines = log.Lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "window shown"), lines.end());
    EXPECT_EQ(Dialogs().size(), 2u);
  }
}

TEST_F(StartupTest, ASecondErrorWhileTheDialogIsOpenEndsTheProgramAtOnce) {
  const int code =
      Run({{[&](QMessageBox*) {
             // The box itself is left unanswered. The timer fires in the dialog's event loop, so
             // the second error arises while the first is still on screen, and the test can finish
             // just because that error ends the program.
             QTimer::singleShot(0, [] { RunGuarded([] { throw std::runtime_error("second"); }); });
           }},
           {}});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Dialogs().size(), 2u);  // the first dialog only
}

TEST_F(StartupTest, AnErrorEscapingTheEntryExitsWith217AfterOkAnd0AfterCancel) {
  for (auto [answer, expected] : std::vector<std::pair<DialogAnswers::Answer, int>>{
           {PressEnter(), 217}, {PressEscape(), 0}}) {
    // Calls the handler directly instead of going through Run, so nothing is logged and the exit
    // code is the whole result.
    const int code = RunInChild([answer = answer] {
      TApplication application(g_argc, g_argv);
      DialogAnswers answers;
      answers.Expect(answer);
      return application.HandleEntryError(std::runtime_error("layout damaged"));
    });
    EXPECT_EQ(code, expected);
  }
}

TEST_F(StartupTest, BadFilesAreReportedAndLeftUnchanged) {
  const struct {
    std::string name;
    std::function<void(const std::string&)> make;
    std::string message;
  } cases[] = {
      {"not a database",
       [](const std::string& path) { std::ofstream(path) << "geodesy is not SQL\n"; },
       "file is not a database"},
      {"damaged header",
       [](const std::string& path) {
         CreateSampleDatabase(path);
         // Page 1 begins with the header by which SQLite recognises its files, so overwriting it
         // makes the sample as unreadable as plain text.
         OverwritePage(path, 1, "XXXXXXXXXXXXXXXX");
       },
       "file is not a database"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(database);
    std::filesystem::remove(home.File("child.log"));
    c.make(database);
    const std::string bytes = FileBytes(database);
    // The window still opens after the dialog is confirmed, so the person has to cancel it.
    const int code = Run({{PressEnter()}, ClickCancel});
    EXPECT_EQ(code, 0) << c.name;
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_FALSE(Dialogs().empty()) << c.name;
    EXPECT_EQ(Dialogs().front(), ErrorText(c.message)) << c.name;
    EXPECT_EQ(FileBytes(database), bytes) << c.name;
  }
}

TEST_F(StartupTest, AnUnusableSettingsFileIsReportedBeforeTheWindowAndNoDatabaseOpens) {
  CreateSampleDatabase(database);  // the default database, which is not the configured one
  const std::string folder = home.File("config/ellipsoid-editor");
  const std::string settings = folder + "/ellipsoid-editor.conf";
  for (const UnusableSettings& c : UnusableSettingsCases()) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(folder);
    // remove_all also takes away a folder with content, should a case have left one at this path.
    std::filesystem::remove_all(settings);
    std::filesystem::remove(home.File("child.log"));
    c.make(settings);
    const int user = ReaderOf(c, home.Path(), folder);
    // A negative user skips the case; 0 runs the program as the test's own user.
    if (user < 0) continue;
    // The log is made beforehand because another user may not create files in `home`. The mode is
    // set with chmod, as the umask would narrow it at creation.
    std::ofstream{home.File("child.log")};
    chmod(home.File("child.log").c_str(), 0666);  // written by the child as `user`
    const int code = Run({{PressEnter()},
                          [&](TfrmSetEllipsoid* form) {
                            log.Write(std::string("connected ") +
                                      (form->Connection()->Connected() ? "yes" : "no"));
                            ClickCancel(form);
                          },
                          user});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Dialogs(),
              (std::vector<std::string>{ErrorText(c.Message(settings)), "window visible no"}));
    const auto lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "connected no"), lines.end());
    // Counts every SQL line instead of using ClosingSql, which would hide statements that ran
    // before a ROLLBACK or without one.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("sql "); }),
              0)
        << "no database opened";
    EXPECT_FALSE(std::filesystem::exists("geodesy")) << "nothing made in the working directory";
  }
}
