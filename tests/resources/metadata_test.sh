#!/usr/bin/env bash
# The desktop entry and the AppStream metadata as the desktop and software
# centres read them: both validate, the metadata names no web address, since
# the project owns none, and its description lists every key of the window.
# Usage: metadata_test.sh RESOURCES_DIR
set -euo pipefail
resources=$1
metainfo="$resources/io.github.ellipsoid_editor.EllipsoidEditor.metainfo.xml"

desktop-file-validate "$resources/io.github.ellipsoid_editor.EllipsoidEditor.desktop"
appstreamcli validate --no-net "$metainfo" >/dev/null
if grep -nE '<url|<screenshot|https?://' "$metainfo"; then
  echo "FAIL: the metadata names an address"
  exit 1
fi
for key in Alt+Left Alt+Right Ctrl+F F2 Ctrl+Shift+C Ctrl+Shift+V Ctrl+Shift+N F1; do
  grep -q "<li>.*$key" "$metainfo" || { echo "FAIL: the metadata does not list $key"; exit 1; }
done
echo "PASS"
