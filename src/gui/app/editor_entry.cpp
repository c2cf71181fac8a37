#include "app/editor_entry.h"

#include "app/application.h"
#include "main/frm_set_ellipsoid.h"
#include "rules/format_settings.h"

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
