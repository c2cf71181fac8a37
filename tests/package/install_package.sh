#!/usr/bin/env bash
# Builds the Debian package, installs it with apt on this machine, starts the
# installed editor under Xvfb, closes it with Cancel, and removes the package.
# Usage: install_package.sh BUILD_DIR SAMPLE_SQL. Exits 77 (skipped) unless
# running as root with a working apt and Xvfb.
set -euo pipefail
build=$(realpath "$1")
sample_sql=$(realpath "$2")

[[ $(id -u) -eq 0 ]] || { echo "SKIP: installing a package needs root"; exit 77; }
command -v apt-get >/dev/null && apt-get check >/dev/null 2>&1 || { echo "SKIP: apt does not work here"; exit 77; }
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: Xvfb or xdotool missing"; exit 77; }
if dpkg-query -W -f='${Status}' ellipsoid-editor 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIP: ellipsoid-editor is already installed here; not touching it"; exit 77
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq ellipsoid-editor >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB >/dev/null)
deb=$(ls "$work"/ellipsoid-editor_*.deb)
dpkg-deb -I "$deb" | grep -E "Depends" || true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null

for file in /usr/bin/ellipsoid-editor \
            /usr/share/applications/io.github.ellipsoid_editor.EllipsoidEditor.desktop \
            /usr/share/metainfo/io.github.ellipsoid_editor.EllipsoidEditor.metainfo.xml \
            /usr/share/icons/hicolor/48x48/apps/ellipsoid-editor.png \
            /usr/share/icons/hicolor/scalable/apps/ellipsoid-editor.svg; do
  [[ -e "$file" ]] || { echo "FAIL: $file not installed"; exit 1; }
done
desktop-file-validate /usr/share/applications/io.github.ellipsoid_editor.EllipsoidEditor.desktop
appstreamcli validate --no-net /usr/share/metainfo/io.github.ellipsoid_editor.EllipsoidEditor.metainfo.xml >/dev/null

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$XDG_DATA_HOME/ellipsoid-editor"
sqlite3 "$XDG_DATA_HOME/ellipsoid-editor/datums.s3db" < "$sample_sql"
display=:$((400 + RANDOM % 200))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

/usr/bin/ellipsoid-editor &
editor=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Set Ellipsoid$' | head -n 1)
sleep 0.5
xdotool mousemove --window "$window" 493 251 click 1
status=0
wait "$editor" || status=$?
[[ $status -eq 0 ]] || { echo "FAIL: the installed editor exited with $status"; exit 1; }

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq ellipsoid-editor >/dev/null
[[ ! -e /usr/bin/ellipsoid-editor ]] || { echo "FAIL: not removed"; exit 1; }
[[ ! -e /usr/share/applications/io.github.ellipsoid_editor.EllipsoidEditor.desktop ]] || { echo "FAIL: menu entry left"; exit 1; }
echo "PASS"
