#!/usr/bin/env bash
# Redraws the PNG pictures in common/widgets/images/, the program's icons in
# packaging/icons/ and the navigator glyphs in horavia/images/ (run from
# anywhere; needs qt6-base-dev).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
for tool in make_artwork make_navglyphs; do
  g++ -std=c++20 -fPIC -O1 -o "$TMP/$tool" "$ROOT/tools/artwork/$tool.cpp" $(pkg-config --cflags --libs Qt6Gui)
done
QT_QPA_PLATFORM=offscreen "$TMP/make_artwork" "$ROOT/common/widgets/images" "$ROOT/packaging/icons"
echo "Bilder geschrieben nach $ROOT/common/widgets/images und $ROOT/packaging/icons"
QT_QPA_PLATFORM=offscreen "$TMP/make_navglyphs" "$ROOT/horavia/images"
echo "Schaltflächenbilder geschrieben nach $ROOT/horavia/images"
