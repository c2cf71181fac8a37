// The PROJ library, loaded when a definition is first read or the EPSG list
// first opens, not at start-up:
// it pulls in some thirty shared libraries, which the editor's start-up must
// not pay for. Only PROJ's C API is used, through the few functions below.
#pragma once

#include <proj.h>  // types only; every function is resolved at run time

#include <memory>
#include <string>

class TProjLibrary {
 public:
  // Loads `soname` and resolves the functions; Loaded() says whether it worked.
  explicit TProjLibrary(const std::string& soname);
  ~TProjLibrary();
  TProjLibrary(const TProjLibrary&) = delete;
  TProjLibrary& operator=(const TProjLibrary&) = delete;

  bool Loaded() const { return context_ != nullptr; }
  // Why loading failed (dlerror's text); empty when loaded.
  const std::string& LoadError() const { return loadError_; }
  // The one context, with PROJ's own logging off; valid while Loaded().
  PJ_CONTEXT* Context() const { return context_; }

  decltype(&proj_create) create = nullptr;
  decltype(&proj_create_from_database) create_from_database = nullptr;
  decltype(&proj_destroy) destroy = nullptr;
  decltype(&proj_get_type) get_type = nullptr;
  decltype(&proj_get_ellipsoid) get_ellipsoid = nullptr;
  decltype(&proj_ellipsoid_get_parameters) ellipsoid_get_parameters = nullptr;
  decltype(&proj_get_name) get_name = nullptr;
  decltype(&proj_get_id_auth_name) get_id_auth_name = nullptr;
  decltype(&proj_get_id_code) get_id_code = nullptr;
  decltype(&proj_get_codes_from_database) get_codes_from_database = nullptr;
  decltype(&proj_string_list_destroy) string_list_destroy = nullptr;
  decltype(&proj_context_get_database_path) context_get_database_path = nullptr;
  decltype(&proj_context_get_database_metadata) context_get_database_metadata = nullptr;
  decltype(&proj_list_ellps) list_ellps = nullptr;
  decltype(&proj_info) info = nullptr;

 private:
  void* handle_ = nullptr;
  PJ_CONTEXT* context_ = nullptr;
  decltype(&proj_context_destroy) context_destroy_ = nullptr;
  std::string loadError_;
};

// The soname of Debian 12's PROJ.
inline constexpr const char* kProjSoname = "libproj.so.25";

// The library, loaded on the first call.
TProjLibrary& ProjLibrary();

// Tests only: makes the next ProjLibrary() load `soname` afresh (a missing
// name stands for a machine without PROJ).
void ReloadProjLibraryForTesting(const std::string& soname);
