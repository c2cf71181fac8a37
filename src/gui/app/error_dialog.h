#pragma once

#include <QString>

// The text of the application error dialog: the message with a period
// appended (unless empty or already ending in one), two carriage returns,
// "Press OK to ignore and risk data corruption.", a carriage return and
// "Press Cancel to kill the program.".
QString ApplicationErrorText(const QString& message);

// Shows the modal application error dialog (error icon, OK and Cancel, OK the
// default) titled `title`. Returns true for OK; Cancel, Escape and the close
// box return false.
bool ShowApplicationError(const QString& title, const QString& message);
