#!/usr/bin/env bash
# Renders the pictures under ../images from these SVG sources. The PNGs are committed,
# so only someone changing a picture needs rsvg-convert (Debian package librsvg2-bin).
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
