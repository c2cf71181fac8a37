#!/bin/sh
# Usage: default_generator_test.sh SOURCE_DIR
# Configures the project with CMake's default generator (Unix Makefiles on
# this system), as `cmake -S . -B build` does, and builds the targets whose
# rules write outside a compiler's own output: the sample database (in a
# folder of its own) and the path printer. Make, unlike Ninja, creates no
# output folders, so a rule that forgets to make its own fails here.
set -eu
source_dir=$1
build=$(mktemp -d)
trap 'rm -rf -- "$build"' EXIT
unset CMAKE_GENERATOR
cmake -S "$source_dir" -B "$build" -DELLIPSOID_BUILD_TESTS=OFF -DELLIPSOID_BUILD_BENCHMARKS=OFF \
  >/dev/null
grep -qx 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles' "$build/CMakeCache.txt" || {
  echo "the default generator is not Unix Makefiles:" \
    "$(grep CMAKE_GENERATOR:INTERNAL "$build/CMakeCache.txt")" >&2
  exit 1
}
cmake --build "$build" --target sample_database ellipsoid-editor-database-path >/dev/null
rows=$(sqlite3 "$build/sample/datums.s3db" 'SELECT count(*) FROM ELLIPSOIDS')
[ "$rows" -gt 0 ] || { echo "the sample database has no rows" >&2; exit 1; }
XDG_DATA_HOME=/nonexistent XDG_CONFIG_HOME=/nonexistent "$build/ellipsoid-editor-database-path" |
  grep -qx '/nonexistent/ellipsoid-editor/datums.s3db'
echo "Unix Makefiles: sample database with $rows rows and the path printer built"
