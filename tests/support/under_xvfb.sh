#!/usr/bin/env bash
# Runs a Qt test program on a private virtual X display with Qt's X11
# platform. Usage: under_xvfb.sh PROGRAM [ARGS...]. Exits 77 (skipped)
# without Xvfb.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb missing"; exit 77; }
xvfb_pid=""
trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null' EXIT
for _ in 1 2 3; do
  display=:$((400 + RANDOM % 200))
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [[ -S /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
  [[ -S /tmp/.X11-unix/X${display#:} ]] && kill -0 "$xvfb_pid" 2>/dev/null && break
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[[ -n "$xvfb_pid" ]] || { echo "SKIP: Xvfb did not start"; exit 77; }
export DISPLAY=$display QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
