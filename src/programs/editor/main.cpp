/*
 * Starts the editor and returns the result of RunEllipsoidEditor as the exit code.
 */
#include "gui/app/application.h"
#include "gui/app/editor_entry.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  return RunEllipsoidEditor(application);
}
