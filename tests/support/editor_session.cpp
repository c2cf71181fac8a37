/*
 * Runs the editor inside the test process against a temporary home. The constructor sets the
 * environment and configuration and only then creates the application object; a test then writes a
 * database if it wants one, and Start opens the window. The window is reached through the global
 * frmSetEllipsoid, so sessions must not overlap. The free functions send keys and focus to the
 * widgets as a keyboard would.
 */
#include "support/editor_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <QApplication>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>

#include "lib/rules/format_settings.h"
#include "support/database_file.h"

namespace {
// Static, as Qt needs the argc and argv of an application object to stay valid for its whole life.
int g_argc = 1;
char g_name[] = "ellipsoid-editor";
char* g_argv[] = {g_name, nullptr};
}  // namespace

EditorSession::EditorSession(const std::string& databaseDirectory) {
  setenv("XDG_CONFIG_HOME", home_.File("config").c_str(), 1);
  setenv("XDG_DATA_HOME", home_.File("data").c_str(), 1);
  std::string directory = home_.File("data") + "/ellipsoid-editor";
  if (!databaseDirectory.empty()) {
    directory = databaseDirectory;
    std::filesystem::create_directories(home_.File("config/ellipsoid-editor"));
    // The unnamed stream closes at the end of the statement, so the settings are written before
    // the application object is made.
    std::ofstream(home_.File("config/ellipsoid-editor/ellipsoid-editor.conf"))
        << "[General]\nDatabaseDirectory=" << databaseDirectory << "\n";
  } else {
    std::filesystem::create_directories(directory);
  }
  databasePath_ = directory + "/datums.s3db";
  SetFormatSettings({".", ","});
  application_ = std::make_unique<TApplication>(g_argc, g_argv);
}

EditorSession::~EditorSession() {
  application_->ExitSequence();
  // The global outlives the session: cleared, it makes Form() null until the next Start.
  frmSetEllipsoid = nullptr;
  application_.reset();
}

void EditorSession::CreateSampleDatabase() {
  ::CreateSampleDatabase(databasePath_);
}

void EditorSession::CreateTableWithRows(const std::vector<std::string>& rows) {
  std::string sql =
      "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8) PRIMARY KEY, A DOUBLE,"
      " B DOUBLE, INV_F DOUBLE);";
  // Rows go into the SQL as they stand: five values in column order with text already quoted, such
  // as 'Test','T1',2,1,2.
  for (const std::string& row : rows) sql += "INSERT INTO ELLIPSOIDS VALUES (" + row + ");";
  ExecSql(databasePath_, sql);
}

TfrmSetEllipsoid* EditorSession::Start() {
  application_->Initialize();
  application_->CreateForm(frmSetEllipsoid);
  frmSetEllipsoid->show();
  frmSetEllipsoid->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(frmSetEllipsoid));
  return frmSetEllipsoid;
}

void EditorSession::CloseBox() {
  frmSetEllipsoid->close();
}

void PressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
  // An open popup takes the key even when another widget has the focus.
  QWidget* target = QApplication::activePopupWidget();
  if (target == nullptr && QApplication::activeWindow() == nullptr) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  }
  if (target == nullptr) target = QApplication::focusWidget();
  // Fails the test and returns before the key is sent when nothing has the focus.
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

bool ProjLibraryMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libproj.so") != std::string::npos) return true;
  return false;
}

void FocusByTab(QWidget* widget) {
  widget->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
}

void TypeInto(QWidget* box, const QString& text) {
  FocusByTab(box);
  // Clearing first also makes an empty `text` leave the box empty.
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  for (const QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClick(box, ch.toLatin1());
    } else {
      // Qt Test only knows the keys of ASCII; a keyboard layout of another
      // script sends the character as the event's text.
      QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
}
