// The application object as the controls and windows reach it. The
// application layer installs itself here at start; until then errors that a
// control catches are printed to standard error.
#pragma once

#include <exception>
#include <functional>

class QWidget;

class TApplicationLink {
 public:
  virtual ~TApplicationLink() = default;
  // Reports an error that a handler raised: the application error dialog.
  virtual void HandleException(const std::exception& error) = 0;
  // The first window created; closing it terminates the application.
  virtual QWidget* MainForm() const = 0;
  // Ends the message loop after the current message.
  virtual void Terminate() = 0;
};

void SetApplicationLink(TApplicationLink* application);
TApplicationLink* ApplicationLink();

// Runs `action`, the body of an event handler. An error it raises ends it and
// is handed to the application; returns whether the action completed. This is
// where errors of handlers are caught: they must never unwind through Qt's
// own frames.
bool RunGuarded(const std::function<void()>& action);
