#include "gui/app/application.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "gui/app/error_dialog.h"
#include "gui/app/exit_codes.h"
#include "gui/controls/form.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setQuitOnLastWindowClosed(false);  // closing the main window terminates instead
  SetApplicationLink(this);
}

TApplication::~TApplication() {
  ExitSequence();
  SetApplicationLink(nullptr);
}

void TApplication::Initialize() {
  Q_INIT_RESOURCE(resources);  // compiled into a static library: registered by hand
  // The window and task switcher take these sizes; larger ones would cost
  // start-up time to decode, and the desktop finds those in the icon theme
  // through the desktop file name.
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    // The format is named and detection off: a reader left to find the
    // format itself loads every image plugin on the system to ask it.
    QImageReader reader(QString(":/icons/%1/ellipsoid-editor.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(reader.read()));
  }
  setWindowIcon(icon);
  // Lets the desktop match the window to its menu entry and icon.
  setDesktopFileName("io.github.ellipsoid_editor.EllipsoidEditor");
  initialized_ = true;
}

void TApplication::AddForm(TForm* form) {
  forms_.push_back(form);
  connect(form, &TForm::Closed, this, [this, form] {
    if (MainForm() == form) Terminate();
  });
}

QWidget* TApplication::MainForm() const {
  return forms_.empty() ? nullptr : forms_.front();
}

void TApplication::Run() {
  if (QWidget* main = MainForm()) main->show();
  if (!terminated_) exec();
}

void TApplication::Terminate() {
  terminated_ = true;
  quit();
}

int TApplication::ExitSequence() {
  terminated_ = true;  // errors from here on are dropped
  while (!forms_.empty()) {
    TForm* form = forms_.back();
    forms_.pop_back();
    form->DoDestroy();
    delete form;
  }
  return kExitNormal;
}

void TApplication::Halt(int code) {
  ExitSequence();
  std::fflush(nullptr);
  std::_Exit(code);
}

void TApplication::HandleException(const std::exception& error) {
  if (!initialized_ || terminated_) return;
  if (showingError_) Halt(kExitNormal);
  showingError_ = true;
  const bool ignore = ShowApplicationError(applicationName(), QString::fromUtf8(error.what()));
  showingError_ = false;
  if (!ignore) Halt(kExitNormal);
}

int TApplication::HandleEntryError(const std::exception& error) {
  showingError_ = true;
  const bool ok = ShowApplicationError(applicationName(), QString::fromUtf8(error.what()));
  ExitSequence();
  return ok ? kExitUnhandledError : kExitNormal;
}
