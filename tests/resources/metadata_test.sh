#!/usr/bin/env bash
# The desktop entry and the AppStream metadata as the desktop and software
# centres read them: both validate, and the metadata names no web address,
# since the project owns none.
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
echo "PASS"
