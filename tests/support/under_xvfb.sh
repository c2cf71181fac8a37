#!/usr/bin/env bash
# Runs a Qt test program on a private virtual X display with Qt's X11
# platform. Usage: under_xvfb.sh PROGRAM [ARGS...]. Exits 77 (skipped)
# without Xvfb.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb missing"; exit 77; }
work=$(mktemp -d)
xvfb_pid=""
trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
# Xvfb picks a free display itself and writes its number once it accepts
# connections. By default it resets whenever its last client disconnects,
# and a client connecting during that reset loses its display: -noreset
# keeps the one server state for the whole run.
mkfifo "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
display=$(timeout 20 head -n 1 "$work/display" || true)
[[ -n "$display" ]] || { echo "SKIP: Xvfb did not start"; exit 77; }
export DISPLAY=:$display QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
