/*
 * Opens PROJ with dlopen, looks up its C functions by name and creates the one context that
 * callers share. The context comes last, so Loaded() turns true only once every symbol was found;
 * a failure before that leaves its reason in loadError_ and throws nothing. ProjLibrary() keeps
 * even a failed load in g_library, so later calls do not try again.
 */
#include "lib/proj/proj_library.h"

#include <dlfcn.h>

namespace {

std::unique_ptr<TProjLibrary> g_library;
std::string g_soname = kProjSoname;

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

TProjLibrary::TProjLibrary(const std::string& soname) {
  // RTLD_NOW makes a dependency's missing function fail here, not at some later call into PROJ.
  handle_ = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    loadError_ = dlerror();
    return;
  }
  decltype(&proj_context_create) context_create = nullptr;
  decltype(&proj_log_level) log_level = nullptr;
  // The chain stops at the first symbol not found, so dlerror() below names that one and the
  // pointers after it stay null.
  const bool resolved =
      Resolve(handle_, "proj_context_create", context_create) &&
      Resolve(handle_, "proj_context_destroy", context_destroy_) &&
      Resolve(handle_, "proj_log_level", log_level) && Resolve(handle_, "proj_create", create) &&
      Resolve(handle_, "proj_create_from_database", create_from_database) &&
      Resolve(handle_, "proj_destroy", destroy) && Resolve(handle_, "proj_get_type", get_type) &&
      Resolve(handle_, "proj_get_ellipsoid", get_ellipsoid) &&
      Resolve(handle_, "proj_ellipsoid_get_parameters", ellipsoid_get_parameters) &&
      Resolve(handle_, "proj_get_name", get_name) &&
      Resolve(handle_, "proj_get_id_auth_name", get_id_auth_name) &&
      Resolve(handle_, "proj_get_id_code", get_id_code) &&
      Resolve(handle_, "proj_get_codes_from_database", get_codes_from_database) &&
      Resolve(handle_, "proj_string_list_destroy", string_list_destroy) &&
      Resolve(handle_, "proj_context_get_database_path", context_get_database_path) &&
      Resolve(handle_, "proj_context_get_database_metadata", context_get_database_metadata) &&
      Resolve(handle_, "proj_list_ellps", list_ellps) && Resolve(handle_, "proj_info", info);
  if (!resolved) {
    loadError_ = dlerror();
    return;
  }
  context_ = context_create();
  if (context_ == nullptr) {
    loadError_ = "PROJ could not create its context";
    return;
  }
  log_level(context_, PJ_LOG_NONE);  // failures are reported to the user, not to stderr
}

TProjLibrary::~TProjLibrary() {
  // The context must go before dlclose, since context_destroy_ points into the library's code.
  if (context_ != nullptr) context_destroy_(context_);
  if (handle_ != nullptr) dlclose(handle_);
}

TProjLibrary& ProjLibrary() {
  if (g_library == nullptr) g_library = std::make_unique<TProjLibrary>(g_soname);
  return *g_library;
}

void ReloadProjLibraryForTesting(const std::string& soname) {
  // Destroys the context too: references and pointers got through ProjLibrary() earlier are
  // invalid from here on.
  g_library.reset();
  g_soname = soname;
}
