#!/usr/bin/env bash
# Renders kelmori's hand-drawn SVG icons (packaging/icons/*.svg) into the PNG
# sizes of the hicolor icon theme (packaging/icons/hicolor/), which are
# committed. Run it after changing an SVG; needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps" "hicolor/${size}x${size}/mimetypes"
  rsvg-convert -w "$size" -h "$size" kelmori.svg -o "hicolor/${size}x${size}/apps/kelmori.png"
  rsvg-convert -w "$size" -h "$size" kelmori-zantora-script.svg \
    -o "hicolor/${size}x${size}/mimetypes/kelmori-zantora-script.png"
done
