// Measures the editor's commands as a user meets them. Modes:
//   next    press Next 10,000 times; print the seconds of each thousand
//   apply   per command: New+Apply against the same insert plus COMMIT/BEGIN
//           through the SQLite C library on a copy of the file, alternating;
//           print both median seconds
//   delete  the same for Delete, timed from the confirmation's answer
//   goto    Go to the last row (its code typed, Enter pressed) on a freshly
//           opened record set, against reading every row through the SQLite
//           C library, alternating; print both median seconds
//   epsg    New from EPSG (Ctrl+Shift+N) until its dialog is up, PROJ loaded
//           by a first opening; print the median seconds and the resident
//           KiB at the end
// The database is the one the settings name (XDG_* variables of the caller).
#include <sqlite3.h>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/app/application.h"
#include "gui/window/frm_set_ellipsoid.h"
#include "gui/window/go_to_dialog.h"
#include "lib/data/sql_query.h"
#include "lib/location/database_location.h"

namespace {

using Clock = std::chrono::steady_clock;

// The median of per-command times: a disk's occasional slow sync would
// otherwise decide a mean of a few hundred commands.
double Median(std::vector<double> times) {
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// The same statement a command runs, with COMMIT and BEGIN, straight through
// the SQLite C library on a copy of the database, so that it meets the same
// disk as the command it is compared with: the two alternate.
class Baseline {
 public:
  Baseline() {
    const std::string copy = DatabaseFilePath() + ".baseline";
    std::filesystem::copy_file(DatabaseFilePath(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    sqlite3_open(copy.c_str(), &db_);
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  }
  ~Baseline() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  void Run(const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
    const auto start = Clock::now();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    bind(statement);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    times.push_back(Seconds(start));
  }
  std::vector<double> times;

 private:
  sqlite3* db_ = nullptr;
};

TfrmSetEllipsoid* OpenWindow(TApplication& application) {
  application.Initialize();
  application.CreateForm(frmSetEllipsoid);
  frmSetEllipsoid->show();
  return frmSetEllipsoid;
}

int Next(TApplication& application) {
  TfrmSetEllipsoid* form = OpenWindow(application);
  QToolButton* next = form->DBNavigator1->Button(nbNext);
  for (int batch = 0; batch < 10; ++batch) {
    const auto start = Clock::now();
    for (int i = 0; i < 1000; ++i) QTest::mouseClick(next, Qt::LeftButton);
    std::printf("next %d %.6f\n", batch, Seconds(start));
  }
  return 0;
}

constexpr int kRuns = 200;

int Apply(TApplication& application) {
  Baseline baseline;
  TfrmSetEllipsoid* form = OpenWindow(application);
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    form->cmdNewClick();
    form->dbcboEllipsoidName->SetText("Benchmark");
    form->dbtxtEllipsoidCode->SetText(QString("B%1").arg(i));
    form->dbtxtSemiMajorAxis->SetText("6378137");
    form->dbtxtFlattening->SetText("298.257223563");
    const auto start = Clock::now();
    form->cmdApplyClick();
    times.push_back(Seconds(start));
    baseline.Run("INSERT INTO ELLIPSOIDS (NAME,CODE,A,B,INV_F) VALUES (?,?,?,?,?)",
                 [i](sqlite3_stmt* statement) {
                   const std::string code = std::string("D").append(std::to_string(i));
                   sqlite3_bind_text(statement, 1, "Benchmark", -1, SQLITE_TRANSIENT);
                   sqlite3_bind_text(statement, 2, code.c_str(), -1, SQLITE_TRANSIENT);
                   sqlite3_bind_double(statement, 3, 6378137);
                   sqlite3_bind_double(statement, 4, 6356752.314245179);
                   sqlite3_bind_double(statement, 5, 298.257223563);
                 });
  }
  std::printf("apply %.9f direct %.9f\n", Median(times), Median(baseline.times));
  return 0;
}

// Rows X0.. that the editor and the baseline (on its copy) both delete.
void InsertRowsToDelete() {
  sqlite3* db = nullptr;
  sqlite3_open(DatabaseFilePath().c_str(), &db);
  sqlite3_exec(db,
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199)"
               " INSERT INTO ELLIPSOIDS (NAME, CODE) SELECT 'x', 'X' || i FROM n",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

int Delete(TApplication& application) {
  InsertRowsToDelete();
  Baseline baseline;
  TfrmSetEllipsoid* form = OpenWindow(application);
  // Answers each confirmation with OK as soon as it is up. The command's
  // time runs from that answer: showing the question is the user's time.
  Clock::time_point answered;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      answered = Clock::now();
      box->defaultButton()->click();
    }
  });
  answer.start(0);
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    form->dbtxtEllipsoidCode->SetText(QString("X%1").arg(i));
    form->cmdDeleteClick();
    times.push_back(Seconds(answered));
    baseline.Run("DELETE FROM ELLIPSOIDS WHERE CODE = ?", [i](sqlite3_stmt* statement) {
      const std::string code = std::string("X").append(std::to_string(i));
      sqlite3_bind_text(statement, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    });
  }
  std::printf("delete %.9f direct %.9f\n", Median(times), Median(baseline.times));
  return 0;
}

// Steps through every row of the table, reading each column as the record
// set does: the floor of any search that must see the last row.
double ReadEveryRow() {
  const auto start = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_open(DatabaseFilePath().c_str(), &db);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM ELLIPSOIDS", -1, &select, nullptr);
  size_t bytes = 0;
  while (sqlite3_step(select) == SQLITE_ROW) {
    for (int column = 0; column < sqlite3_column_count(select); ++column) {
      if (sqlite3_column_type(select, column) == SQLITE_TEXT) {
        sqlite3_column_text(select, column);
        bytes += sqlite3_column_bytes(select, column);
      } else {
        bytes += sqlite3_column_double(select, column) > 0;
      }
    }
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  if (bytes == 0) std::fprintf(stderr, "no rows read\n");
  return Seconds(start);
}

int GoToLast(TApplication& application) {
  TfrmSetEllipsoid* form = OpenWindow(application);
  const QString last = QString::number(1'000'000);
  // Types the last code into the Go to dialog when it is up; the command's
  // time runs from the Enter that starts the search.
  Clock::time_point pressed;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TGoToDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || dialog->property("typed").toBool()) return;
    dialog->setProperty("typed", true);
    dialog->TextBox()->setText(last);
    pressed = Clock::now();
    QTest::keyClick(dialog->TextBox(), Qt::Key_Return);
  });
  answer.start(0);
  std::vector<double> times, baseline;
  for (int i = 0; i < 5; ++i) {
    form->BrowseRecordSet()->Close();
    form->BrowseRecordSet()->Open();
    // As the window manager does when a dialog closes; offscreen has none.
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form)) {
      std::fprintf(stderr, "the window did not become active\n");
      return 1;
    }
    QTest::keyClick(form->dbcboEllipsoidName, Qt::Key_F, Qt::ControlModifier);
    times.push_back(Seconds(pressed));
    if (form->dbtxtEllipsoidCode->Text() != last) {
      std::fprintf(stderr, "Go to did not reach the last row\n");
      return 1;
    }
    baseline.push_back(ReadEveryRow());
  }
  std::printf("goto %.9f direct %.9f\n", Median(times), Median(baseline));
  return 0;
}

// The resident set of this process in KiB, from /proc/self/status.
long ResidentKib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

int NewFromEpsgOpens(TApplication& application) {
  TfrmSetEllipsoid* form = OpenWindow(application);
  // Closes the dialog as soon as it is up; the time runs from the key.
  Clock::time_point up;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* dialog = QApplication::activeModalWidget();
        dialog != nullptr && dialog->isVisible()) {
      up = Clock::now();
      QTest::keyClick(dialog, Qt::Key_Escape);
    }
  });
  answer.start(0);
  std::vector<double> times;
  for (int i = 0; i < 6; ++i) {
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form)) {
      std::fprintf(stderr, "the window did not become active\n");
      return 1;
    }
    const auto pressed = Clock::now();
    QTest::keyClick(form->dbcboEllipsoidName, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    if (i > 0) times.push_back(std::chrono::duration<double>(up - pressed).count());
  }
  std::printf("epsg %.9f rss %ld\n", Median(times), ResidentKib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
  const std::string mode = argc > 1 ? argv[1] : "";
  int qtArgc = 1;
  TApplication application(qtArgc, argv);
  if (mode == "next") return Next(application);
  if (mode == "apply") return Apply(application);
  if (mode == "delete") return Delete(application);
  if (mode == "goto") return GoToLast(application);
  if (mode == "epsg") return NewFromEpsgOpens(application);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
