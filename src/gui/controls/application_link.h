// Where the controls and windows report the errors their handlers raise. The
// application object installs itself here at start; until then errors that a
// control catches are printed to standard error. Reporting is all that goes
// up: the application owns the windows, and learns that one closed from its
// Closed signal.
#pragma once

#include <exception>
#include <functional>

class TApplicationLink {
 public:
  virtual ~TApplicationLink() = default;
  // Reports an error that a handler raised: the application error dialog.
  virtual void HandleException(const std::exception& error) = 0;
};

void SetApplicationLink(TApplicationLink* application);

// Runs `action`, the body of an event handler. An error it raises ends it and
// is handed to the application; returns whether the action completed. This is
// where errors of handlers are caught: they must never unwind through Qt's
// own frames.
bool RunGuarded(const std::function<void()>& action);
