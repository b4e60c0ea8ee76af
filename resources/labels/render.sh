#!/usr/bin/env bash
# Redraws the label pictures from their SVG sources (needs libqt5svg5-dev and
# fonts-liberation), with the renderer of the icons.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC "$here/../icons/render_icons.cpp" -o "$tmp/render_icons" \
  $(pkg-config --cflags --libs Qt5Svg Qt5Gui)
QT_QPA_PLATFORM=offscreen "$tmp/render_icons" "$here"
