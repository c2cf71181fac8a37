/*
 * Holds one process-wide link, which it does not own, and turns a std::exception from a handler
 * into a report and a false result.
 */
#include "gui/controls/application_link.h"

#include <cstdio>

namespace {
TApplicationLink* g_application = nullptr;
}

void SetApplicationLink(TApplicationLink* application) {
  g_application = application;
}

bool RunGuarded(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    if (g_application != nullptr) {
      g_application->HandleException(error);
    } else {
      std::fprintf(stderr, "%s\n", error.what());
    }
    return false;
  }
}
