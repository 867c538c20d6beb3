#!/usr/bin/env bash
# Renders the pictures under ../images and the application icons under ../icons from these
# SVG sources. The PNGs are committed, so only someone changing a picture needs rsvg-convert
# (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
out=../images
for name in open read write chip_type save undo redo find; do
  rsvg-convert -w 32 -h 32 "$name.svg" -o "$out/$name.png"
done
rsvg-convert -w 64 -h 64 qhexedit.svg -o "$out/qhexedit.png"
for name in ch341_to_form_150_150 not_found; do
  rsvg-convert -w 150 -h 150 "$name.svg" -o "$out/$name.png"
done
# The application icon in the sizes desktops look for (the SVG itself is installed as well).
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "../icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" qhexedit.svg -o "../icons/${size}x${size}/chipquill.png"
done
