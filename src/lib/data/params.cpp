/*
 * Holds parameters in the order of the names given to Rebuild and finds them by a linear search in
 * which the first match wins.
 */
#include "lib/data/params.h"

#include "lib/data/ascii_case.h"
#include "lib/data/database_error.h"

void TParams::Rebuild(const std::vector<std::string>& names) {
  // Values go too: each parameter starts again as null.
  items_.clear();
  items_.reserve(names.size());
  for (const std::string& name : names) items_.emplace_back(name);
}

TParam* TParams::FindParam(std::string_view name) {
  for (TParam& param : items_) {
    if (SameNameIgnoringAsciiCase(param.Name(), name)) return &param;
  }
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) {
  if (TParam* param = FindParam(name)) return *param;
  throw EDatabaseError("Parameter \"" + std::string(name) + "\" not found");
}
