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

# Xvfb picks a free display itself and writes its number once it accepts
# connections.
mkfifo "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
display=$(timeout 120 head -n 1 "$work/display" || true)
[[ -n "$display" ]] || { echo "SKIP: Xvfb did not start"; exit 77; }
export DISPLAY=:$display

# Every wait is for a sign from the editor (its window mapped and focused, a
# dialog shown, the file changed, the program ended), so that a busy machine
# only makes the session slower; the bounds are for an editor that hangs. X
# delivers the clicks and keys to the focused window in order.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
type_text() { xdotool type --delay 20 "$1"; }
running() { kill -0 "$editor_pid" 2>/dev/null; }
# Waits up to two minutes until the query gives the expected answer.
wait_for_file() {
  for _ in $(seq 1200); do
    [[ $(sqlite3 "$database" "$1" 2>/dev/null) == "$2" ]] && return 0
    running || break
    sleep 0.1
  done
  [[ $(sqlite3 "$database" "$1" 2>/dev/null) == "$2" ]]
}

start_editor() {
  "$editor" &
  editor_pid=$!
  window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Set Ellipsoid$' | head -n 1)
  timeout 60 xdotool windowfocus --sync "$window"
}
# Gives the closing click again until the editor ends: a click the editor was
# not yet ready for is lost.
finish_editor() {
  for _ in $(seq 120); do
    running || break
    click "$1" "$2" >/dev/null 2>&1 || true
    for _ in $(seq 10); do
      running || break
      sleep 0.1
    done
  done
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
wait_for_file "SELECT NAME || '|' || A || '|' || INV_F FROM ELLIPSOIDS WHERE CODE = '9100'" \
  "E2E Ellipsoid|6378388.0|297.5" || { echo "FAIL: the new row is not in the file"; exit 1; }
finish_editor 396 251              # OK

# 2. Delete the second ellipsoid, confirming the Thai question with Enter;
#    then close with Cancel.
start_editor
click 520 20                       # Next
click 178 251                      # Delete...
question=$(timeout 120 xdotool search --sync --onlyvisible --name '^คำเตือน$' | head -n 1)
timeout 60 xdotool windowfocus --sync "$question" key Return
wait_for_file "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = '1025'" 0 ||
  { echo "FAIL: 1025 not deleted"; exit 1; }
finish_editor 493 251              # Cancel
[[ $(sql "SELECT COUNT(*) FROM ELLIPSOIDS") == 49 ]] || { echo "FAIL: wrong row count"; exit 1; }
[[ $(sql "PRAGMA integrity_check") == ok ]] || { echo "FAIL: integrity"; exit 1; }
echo "PASS"
