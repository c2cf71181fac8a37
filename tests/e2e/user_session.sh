#!/usr/bin/env bash
# End to end: the real editor on a virtual X display, used with the mouse and
# keyboard through xdotool on a copy of the sample database; the file is
# checked afterwards with the sqlite3 shell.
# Usage: user_session.sh EDITOR SAMPLE_SQL. Exits 77 (skipped) without Xvfb.
set -euo pipefail
editor=$(realpath "$1")
sample_sql=$(realpath "$2")

command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: Xvfb or xdotool missing"; exit 77; }
work=$(mktemp -d)
xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
database="$XDG_DATA_HOME/ellipsoid-editor/datums.s3db"
mkdir -p "$(dirname "$database")"
sqlite3 "$database" < "$sample_sql"

display=:$((200 + RANDOM % 200))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "SKIP: Xvfb did not start"; exit 77; }

# Clicks the point (x, y) of the editor's window.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
type_text() { xdotool type --delay 20 "$1"; sleep 0.2; }

start_editor() {
  "$editor" &
  editor_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Set Ellipsoid$' | head -n 1)
  sleep 0.5
}
finish_editor() {
  local status=0
  wait "$editor_pid" || status=$?
  [[ $status -eq 0 ]] || { echo "FAIL: the editor exited with $status"; exit 1; }
}
sql() { sqlite3 "$database" "$1"; }

# 1. A new ellipsoid: New, four boxes, Apply, OK.
start_editor
click 73 251                       # New...
click 300 18; type_text "E2E Ellipsoid"
click 169 58; type_text "9100"
click 226 140; type_text "6378388"
click 225 177; type_text "297.5"
click 290 251                      # Apply
click 396 251                      # OK
finish_editor
[[ $(sql "SELECT NAME || '|' || A || '|' || INV_F FROM ELLIPSOIDS WHERE CODE = '9100'") == "E2E Ellipsoid|6378388.0|297.5" ]] \
  || { echo "FAIL: the new row is not in the file"; exit 1; }

# 2. Delete the second ellipsoid, confirming the Thai question with Enter;
#    then close with Cancel.
start_editor
click 520 20                       # Next
click 178 251                      # Delete...
sleep 0.5
xdotool key Return
sleep 0.5
click 493 251                      # Cancel
finish_editor
[[ $(sql "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = '1025'") == 0 ]] || { echo "FAIL: 1025 not deleted"; exit 1; }
[[ $(sql "SELECT COUNT(*) FROM ELLIPSOIDS") == 49 ]] || { echo "FAIL: wrong row count"; exit 1; }
[[ $(sql "PRAGMA integrity_check") == ok ]] || { echo "FAIL: integrity"; exit 1; }
echo "PASS"
