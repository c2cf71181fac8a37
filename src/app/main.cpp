#include "app/application.h"
#include "app/editor_entry.h"
#include "app/font_warm_up.h"

int main(int argc, char** argv) {
  FontWarmUp fonts;
  TApplication application(argc, argv);
  fonts.ApplicationReady();
  const int code = RunEllipsoidEditor(application);
  fonts.Finish();  // the font list needs the application object
  return code;
}
