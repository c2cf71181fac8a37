/*
 * Makes a uniquely named directory with mkdtemp, which rewrites the pattern's six X's in place.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ellipsoid-test-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
