/*
 * Runs the program from format settings to exit code; both ways out destroy the windows, since
 * HandleEntryError also calls ExitSequence after showing the error.
 */
#include "gui/app/editor_entry.h"

#include "gui/app/application.h"
#include "gui/window/frm_set_ellipsoid.h"
#include "lib/rules/format_settings.h"

int RunEllipsoidEditor(TApplication& application) {
  try {
    SetFormatSettings(FormatSettingsFromUserLocale());
    application.Initialize();
    application.CreateForm(frmSetEllipsoid);
    application.Run();
  } catch (const std::exception& error) {
    return application.HandleEntryError(error);
  }
  return application.ExitSequence();
}
