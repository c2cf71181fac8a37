// Start-up as a user meets it. Prints "shown <resident KiB>" once the
// window's first frame is drawn and exits; the caller times exec to that line.
//   shown   the editor, started as the program's own entry starts it
//   bare    a bare Qt window showing one empty widget
//   layout  the editor's window layout on a plain Qt application: no
//           database, no handlers; what the widgets and their text cost alone
// Kept apart from the command harness so that neither mode carries code the
// other one needs. The database is the one the settings name.
#include <unistd.h>
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "gui/app/application.h"
#include "gui/app/editor_entry.h"
#include "gui/window/frm_set_ellipsoid.h"

namespace {

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Reports and ends the process once the first frame of `target()` is on the
// screen. The window's own paint event comes before its children paint, so
// the report waits for the event loop: painting and flushing the frame
// finish within the event that delivered that paint.
class FirstFrame : public QObject {
 public:
  explicit FirstFrame(std::function<QWidget*()> target) : target_(std::move(target)) {}
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && object == target_() && !painted_) {
      painted_ = true;
      QTimer::singleShot(0, [] {
        std::printf("shown %ld\n", ResidentKiB());
        std::fflush(stdout);
        _exit(0);
      });
    }
    return false;
  }

 private:
  std::function<QWidget*()> target_;
  bool painted_ = false;
};

// Shows `window`; the process ends at its first frame.
int ShowUntilFirstFrame(QApplication& application, QWidget& window) {
  FirstFrame frame([&] { return &window; });
  application.installEventFilter(&frame);
  window.show();
  return application.exec();
}

int Bare(int& argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(549, 280);
  QWidget empty(&window);
  return ShowUntilFirstFrame(application, window);
}

int Layout(int& argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  Ui::TfrmSetEllipsoid layout;
  layout.setupUi(&window);
  return ShowUntilFirstFrame(application, window);
}

// The program's entry, with the first-frame probe installed.
int Editor(int& argc, char** argv) {
  TApplication application(argc, argv);
  FirstFrame frame([] { return frmSetEllipsoid; });
  application.installEventFilter(&frame);
  return RunEllipsoidEditor(application);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
  const std::string mode = argc > 1 ? argv[1] : "shown";
  int qtArgc = 1;
  if (mode == "bare") return Bare(qtArgc, argv);
  if (mode == "layout") return Layout(qtArgc, argv);
  if (mode == "shown") return Editor(qtArgc, argv);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
