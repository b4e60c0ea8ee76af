#!/usr/bin/env bash
# Redraws the PNG icons from their SVG sources (needs libqt5svg5-dev).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC "$here/render_icons.cpp" -o "$tmp/render_icons" \
  $(pkg-config --cflags --libs Qt5Svg Qt5Gui)
QT_QPA_PLATFORM=offscreen "$tmp/render_icons" "$here"
