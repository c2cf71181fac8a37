#include "app/application.h"
#include "app/editor_entry.h"
#include "app/font_warm_up.h"

int main(int argc, char** argv) {
  FontConfigWarmUp fonts;  // overlaps the display connection made next
  TApplication application(argc, argv);
  fonts.Finish();
  return RunEllipsoidEditor(application);
}
