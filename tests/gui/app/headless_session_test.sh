#!/usr/bin/env bash
# What ./run does without a display, as a user meets it: tools/headless-session
# on the real editor saves a screenshot and ends with exit code 0, both on the
# sample database and on a file that is no database (the error is shown,
# photographed and answered with Cancel).
# Usage: headless_session_test.sh EDITOR SAMPLE_SQL. Exits 77 without Xvfb.
set -euo pipefail
editor=$(realpath "$1")
sample_sql=$(realpath "$2")
tools=$(cd "$(dirname "$0")/../../../tools" && pwd)
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: no Xvfb"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
database="$XDG_DATA_HOME/ellipsoid-editor/datums.s3db"
mkdir -p "$(dirname "$database")"

session() {  # $1: what the file holds
  rm -rf "$work/shots"
  local status=0
  output=$(SCREENSHOT_DIR="$work/shots" timeout 170 "$tools/headless-session" "$editor" \
    2>"$work/errors") || status=$?
  echo "$output"
  if [[ $status -ne 0 ]] || ! grep -q "exited with code 0" <<<"$output"; then
    echo "FAIL ($1): no exit code 0 (the session's standard error follows)"
    cat "$work/errors"
    exit 1
  fi
  ls "$work/shots"/*.png >/dev/null 2>&1 || { echo "FAIL ($1): no screenshot"; exit 1; }
}

sqlite3 "$database" <"$sample_sql"
session "sample"
echo "hello" >"$database"
session "no database"
grep -q "reported an error" <<<"$output" || { echo "FAIL: the error was not named"; exit 1; }
echo "PASS"
