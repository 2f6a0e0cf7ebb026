#!/usr/bin/env bash
# Draws the program's two logo images (white on transparent, 8-bit RGBA) into resources/.
# Run once by hand after changing the artwork; the PNGs are committed and compiled in.
# Needs ImageMagick and the Debian Noto Sans fonts.
set -euo pipefail
cd "$(dirname "$0")/.."

font=/usr/share/fonts/truetype/noto/NotoSans-SemiCondensedExtraBold.ttf

# Brand mark, 2135 x 2298: a diamond outline around a bold Z.
convert -size 2135x2298 xc:none -fill none -stroke white -strokewidth 120 \
    -draw "polygon 1067,70 2065,1149 1067,2228 70,1149" \
    -stroke none -fill white \
    -draw "polygon 700,790 1435,790 1435,940 900,1360 1435,1360 1435,1510 700,1510 700,1360 1235,940 700,940" \
    -define png:color-type=6 -define png:bit-depth=8 PNG32:resources/zeq_anagram_white.png

# Word mark, 2038 x 850: "ZEQMONT" in white capitals filling the width.
convert -size 2038x850 xc:none -fill white -font "$font" -pointsize 380 -kerning 18 \
    -gravity center -annotate +0+0 "ZEQMONT" \
    -define png:color-type=6 -define png:bit-depth=8 PNG32:resources/zeqmont_text_white.png

identify resources/zeq_anagram_white.png resources/zeqmont_text_white.png
