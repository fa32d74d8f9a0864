#!/bin/sh
# Draws the program's icon files from program_icon.svg (needs rsvg-convert from librsvg2-bin
# and icotool from icoutils). The drawn files are kept in the repository, so building needs
# neither tool.
set -eu
cd "$(dirname "$0")"
for size in 16 24 32 48 256; do
  rsvg-convert -w $size -h $size program_icon.svg -o program_icon_$size.png
done
icotool -c -o program_icon.ico program_icon_16.png program_icon_24.png program_icon_32.png \
  program_icon_48.png -r program_icon_256.png
rm program_icon_24.png
