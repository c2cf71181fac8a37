#pragma once

#include <QApplication>
#include <exception>
#include <vector>

#include "gui/controls/application_link.h"

class TForm;

// The application object: creates and owns the windows, runs the message
// loop and reports every error a handler raises in the application error
// dialog. The windows only report to it: errors through TApplicationLink,
// closing through their Closed signal.
//
// Errors are shown from Initialize until Terminate; later ones are dropped.
// Cancel in the dialog, or an error raised while the dialog is already open,
// ends the program at once through the exit sequence with exit code 0.
class TApplication : public QApplication, public TApplicationLink {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // The windowing system is ready; errors are reported from now on.
  void Initialize();

  // Creates a window: its layout loads, its OnCreate handler runs (an error
  // there is reported and creation completes), and the first window created
  // becomes the main window.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T();
    AddForm(form);
    reference = form;
    form->DoCreate();
  }

  // Shows the main window and runs the message loop until Terminate.
  void Run();

  // The exit sequence: destroys the windows, the last created first, each
  // after its OnDestroy handler. Returns kExitNormal.
  int ExitSequence();

  // The last-chance handler for an error that escaped the entry: shows it and
  // returns kExitUnhandledError after OK; Cancel ends the program with 0.
  int HandleEntryError(const std::exception& error);

  void HandleException(const std::exception& error) override;
  // The first window created; closing it terminates the application.
  QWidget* MainForm() const;
  // Ends the message loop after the current message.
  void Terminate();

 private:
  void AddForm(TForm* form);
  // Ends the process with `code` after the exit sequence.
  [[noreturn]] void Halt(int code);

  std::vector<TForm*> forms_;
  bool initialized_ = false;
  bool terminated_ = false;
  bool showingError_ = false;
};
