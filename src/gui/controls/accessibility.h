// What assistive technology (a screen reader) meets in the controls, where
// Qt's defaults would mislead it:
// - a window (TForm) is a window, not an anonymous filler;
// - the navigator exposes only its visible buttons, not the hidden kinds
//   that exist for BtnClick;
// - the combo box is named by its accessible name (its label's text), its
//   text being its value; Qt names an editable combo box by its text.
#pragma once

// Registers the interfaces above with Qt for the current application
// object. Idempotent; the controls call it when they are created, before
// anything can ask for their interfaces.
void InstallAccessibleInterfaces();
