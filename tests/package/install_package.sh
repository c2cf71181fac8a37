#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with apt on
# this machine, runs each program's --help from its installed path, starts
# the editor under Xvfb the way the desktop menu does (the desktop entry's
# Exec command) with a fresh home, closes it with Cancel, and removes the
# package. The first start must find the sample database put in place by the
# launcher and leave a safety copy of it; a database with content must come
# through a start byte for byte.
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
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 remove -y -qq ellipsoid-editor >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB >/dev/null)
deb=$(ls "$work"/ellipsoid-editor_*.deb)
dpkg-deb -I "$deb" | grep -E "Depends" || true
# No error and no warning; informational tags may stay.
findings=$(lintian --no-cfg "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)
[[ -z "$findings" ]] || { echo "FAIL: lintian:"; echo "$findings"; exit 1; }
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "$deb" >/dev/null

desktop=/usr/share/applications/io.github.ellipsoid_editor.EllipsoidEditor.desktop
for file in /usr/bin/ellipsoid-editor /usr/bin/ellipsoid-editor-launch \
            /usr/bin/ellipsoid-editor-database-path \
            /usr/bin/ellipsoid-editor-restore /usr/bin/ellipsoid-editor-check \
            /usr/bin/ellipsoid-editor-open \
            /usr/bin/ellipsoid-editor-export /usr/bin/ellipsoid-editor-import \
            /usr/libexec/ellipsoid-editor/seed-database \
            /usr/libexec/ellipsoid-editor/ellipsoid-editor-backup \
            /usr/share/doc/ellipsoid-editor/copyright /usr/share/doc/ellipsoid-editor/changelog.gz \
            /usr/share/doc/ellipsoid-editor/README.md.gz \
            /usr/share/man/man1/ellipsoid-editor.1.gz /usr/share/man/man1/ellipsoid-editor-launch.1.gz \
            /usr/share/man/man1/ellipsoid-editor-database-path.1.gz \
            /usr/share/man/man1/ellipsoid-editor-restore.1.gz \
            /usr/share/man/man1/ellipsoid-editor-check.1.gz \
            /usr/share/man/man1/ellipsoid-editor-open.1.gz \
            /usr/share/man/man1/ellipsoid-editor-export.1.gz \
            /usr/share/man/man1/ellipsoid-editor-import.1.gz \
            /usr/share/ellipsoid-editor/sample/datums.s3db \
            /usr/share/applications/io.github.ellipsoid_editor.EllipsoidEditor.desktop \
            /usr/share/metainfo/io.github.ellipsoid_editor.EllipsoidEditor.metainfo.xml \
            /usr/share/icons/hicolor/48x48/apps/ellipsoid-editor.png \
            /usr/share/icons/hicolor/scalable/apps/ellipsoid-editor.svg; do
  [[ -e "$file" ]] || { echo "FAIL: $file not installed"; exit 1; }
done
# The installed README, the editor's man page and the metadata name every key
# of the window, as a user reads them.
readme=$(zcat /usr/share/doc/ellipsoid-editor/README.md.gz)
manual=$(man -l /usr/share/man/man1/ellipsoid-editor.1.gz 2>/dev/null)
for key in Alt+Left Alt+Right Ctrl+F F2 Ctrl+Shift+C Ctrl+Shift+V Ctrl+Shift+N F1; do
  grep -qF "**$key**" <<<"$readme" || { echo "FAIL: the installed README does not name $key"; exit 1; }
  grep -qF "$key" <<<"$manual" || { echo "FAIL: man ellipsoid-editor does not name $key"; exit 1; }
  grep -qF "$key" /usr/share/metainfo/io.github.ellipsoid_editor.EllipsoidEditor.metainfo.xml \
    || { echo "FAIL: the metadata does not name $key"; exit 1; }
done
desktop-file-validate /usr/share/applications/io.github.ellipsoid_editor.EllipsoidEditor.desktop
appstreamcli validate --no-net /usr/share/metainfo/io.github.ellipsoid_editor.EllipsoidEditor.metainfo.xml >/dev/null

for program in /usr/bin/ellipsoid-editor-restore /usr/bin/ellipsoid-editor-check \
               /usr/bin/ellipsoid-editor-open /usr/bin/ellipsoid-editor-export \
               /usr/bin/ellipsoid-editor-import /usr/libexec/ellipsoid-editor/ellipsoid-editor-backup; do
  help=$("$program" --help) || { echo "FAIL: $program --help exited with $?"; exit 1; }
  [[ "$help" == "Usage: $(basename "$program") "* ]] || { echo "FAIL: $program --help: $help"; exit 1; }
  [[ "$("$program" --version)" == "$(basename "$program") "[0-9]* ]] || { echo "FAIL: $program --version"; exit 1; }
done

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
database="$XDG_DATA_HOME/ellipsoid-editor/datums.s3db"
display=:$((400 + RANDOM % 200))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# The sample's rows as the sqlite3 shell lists them.
rows() { sqlite3 "$1" "SELECT * FROM ELLIPSOIDS ORDER BY CODE"; }
sqlite3 "$work/expected.s3db" < "$sample_sql"
expected_rows=$(rows "$work/expected.s3db")

# Starts the desktop entry's command, waits for the window, fails on any error
# dialog (titled after the program), closes the window with Cancel.
start_from_menu() {
  local command status=0
  command=$(sed -n 's/^Exec=//p' "$desktop")
  $command &
  local editor=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Set Ellipsoid$' | head -n 1) || true
  [[ -n "$window" ]] || { echo "FAIL: no window from '$command'"; exit 1; }
  sleep 0.5
  # The menu groups the window under its entry by the window's class.
  local class
  class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
  [[ "$class" == "$(sed -n 's/^StartupWMClass=//p' "$desktop")" ]] || {
    echo "FAIL: the window's class '$class' is not the entry's StartupWMClass"; exit 1; }
  if xdotool search --onlyvisible --name '^ellipsoid-editor$' >/dev/null; then
    echo "FAIL: an error dialog came up"; exit 1
  fi
  xdotool mousemove --window "$window" 493 251 click 1
  wait "$editor" || status=$?
  [[ $status -eq 0 ]] || { echo "FAIL: the installed editor exited with $status"; exit 1; }
}

# 1. A fresh home: nothing at the database path, not even its directory.
start_from_menu
[[ "$(rows "$database")" == "$expected_rows" ]] || { echo "FAIL: not the sample at $database"; exit 1; }
copies=("$XDG_STATE_HOME"/ellipsoid-editor/backups/datums-*.s3db)
[[ ${#copies[@]} -eq 1 && -f "${copies[0]}" ]] || { echo "FAIL: no safety copy on the first start"; exit 1; }
[[ "$(rows "${copies[0]}")" == "$expected_rows" ]] || { echo "FAIL: the copy is not the sample"; exit 1; }
ellipsoid-editor-restore --list | grep -qF "  49 rows  ${copies[0]}" || { echo "FAIL: the copy is not listed"; exit 1; }
ellipsoid-editor-check --epsg || { echo "FAIL: the installed check does not find the sample clean"; exit 1; }
# README's lines: the table as a PROJ authority, read by PROJ's own client;
# and the table out as CSV.
ellipsoid-editor-export --format proj-db --authority ACME --output "$work/acme.db" >/dev/null \
  || { echo "FAIL: the installed export did not write the sample for PROJ"; exit 1; }
PROJ_AUX_DB="$work/acme.db" projinfo -k ellipsoid -q -o PROJ ACME:7030 | grep -qx '+ellps=WGS84' \
  || { echo "FAIL: PROJ does not read ACME:7030 from the exported file"; exit 1; }
ellipsoid-editor-export --format csv --output "$work/sample.csv" \
  || { echo "FAIL: the installed export did not write CSV"; exit 1; }
# The import takes every plausible figure, the sample's Clarke 1866 and
# International 1924 among them (which the window's New refuses): the CSV
# comes back whole into an empty table.
sqlite3 "$work/imported.s3db" "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F DOUBLE)"
ellipsoid-editor-import --database "$work/imported.s3db" "$work/sample.csv" >/dev/null 2>"$work/refused" \
  || { echo "FAIL: the installed import did not take the sample"; cat "$work/refused"; exit 1; }
[[ "$(rows "$work/imported.s3db")" == "$expected_rows" ]] \
  || { echo "FAIL: the imported sample differs from the sample"; exit 1; }

# 2. An empty file (an earlier start on a missing file leaves one) is replaced.
: > "$database"
start_from_menu
[[ "$(rows "$database")" == "$expected_rows" ]] || { echo "FAIL: the empty file was not seeded"; exit 1; }

# 3. A database with content is the user's: it comes through untouched.
sqlite3 "$database" "DELETE FROM ELLIPSOIDS WHERE CODE <> '7030'"
cp "$database" "$work/before.s3db"
start_from_menu
cmp -s "$database" "$work/before.s3db" || { echo "FAIL: the user's database was changed"; exit 1; }

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 remove -y -qq ellipsoid-editor >/dev/null
for file in /usr/bin/ellipsoid-editor /usr/bin/ellipsoid-editor-launch \
            /usr/share/ellipsoid-editor/sample/datums.s3db; do
  [[ ! -e "$file" ]] || { echo "FAIL: $file not removed"; exit 1; }
done
[[ -s "$database" ]] || { echo "FAIL: removing the package took the user's database"; exit 1; }
[[ ! -e /usr/share/applications/io.github.ellipsoid_editor.EllipsoidEditor.desktop ]] || { echo "FAIL: menu entry left"; exit 1; }
echo "PASS"
