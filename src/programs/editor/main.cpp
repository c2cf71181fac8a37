#include "app/application.h"
#include "app/editor_entry.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  return RunEllipsoidEditor(application);
}
