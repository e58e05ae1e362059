#!/usr/bin/env bash
# Regenerates the committed artwork from the two SVG sources in this folder:
#   web/img/icone.png      512x512 icon for the splash page, RGB without alpha
#   web/img/marca.png      1200x143 wordmark, RGBA with an sRGB profile
#   icons/window-icon.rgba raw 32x32 RGBA, the default window icon
#   icons/32x32.png, icons/128x128.png, icons/128x128@2x.png, icons/icon.icns,
#   icons/icon.ico         packaging icons
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert (imagemagick),
# png2icns (icnsutils) and the sRGB profile of colord-data. The output is
# byte-identical from run to run: no dates are written into any file.
#
# Usage: make-artwork.sh [OUTPUT_ROOT]
# OUTPUT_ROOT defaults to the repository; another folder receives the same
# web/img and icons layout (the artwork test compares such a fresh render with
# the committed files).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$here/../..}
mkdir -p "$root"
root=$(cd "$root" && pwd)
mark=$here/quorvane.svg
wordmark=$here/quorvane-marca.svg
srgb=/usr/share/color/icc/colord/sRGB.icc
blue='#1F5FBF'

for tool in rsvg-convert convert png2icns; do
    command -v "$tool" >/dev/null || { echo "make-artwork: $tool not found" >&2; exit 1; }
done
[[ -r $srgb ]] || { echo "make-artwork: $srgb not found (package colord-data)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ImageMagick stamps creation and modification dates into PNG text chunks and
# tIME; leave all of them out so reruns give the same bytes.
stable=(-strip -define "png:exclude-chunks=date,time" +set date:create +set date:modify)

# Each size is rendered from the vector source rather than scaled down from a
# large bitmap, so small icons stay sharp.
render_mark() {
    rsvg-convert --width "$1" --height "$1" --output "$work/mark-$1.png" "$mark"
}
for size in 16 24 32 48 64 128 256 512 1024; do
    render_mark "$size"
done

mkdir -p "$root/web/img" "$root/icons"

# The splash page rounds the icon's corners itself, so the square is filled
# edge to edge with the blue and carries no alpha channel.
convert "$work/mark-512.png" -background "$blue" -alpha remove -alpha off \
    "${stable[@]}" "PNG24:$root/web/img/icone.png"

rsvg-convert --width 1200 --height 143 --output "$work/marca.png" "$wordmark"
# -strip would also drop the profile, so here the unwanted chunks are named instead.
convert "$work/marca.png" -define "png:exclude-chunks=date,time,bKGD,cHRM" \
    +set date:create +set date:modify -profile "$srgb" "PNG32:$root/web/img/marca.png"

convert "$work/mark-32.png" -depth 8 "RGBA:$root/icons/window-icon.rgba"

convert "$work/mark-32.png" "${stable[@]}" "PNG32:$root/icons/32x32.png"
convert "$work/mark-128.png" "${stable[@]}" "PNG32:$root/icons/128x128.png"
convert "$work/mark-256.png" "${stable[@]}" "PNG32:$root/icons/128x128@2x.png"

convert "$work"/mark-{16,24,32,48,64,256}.png "${stable[@]}" "$root/icons/icon.ico"

# png2icns picks the icon type from each file's size; it wants RGBA input.
for size in 16 32 48 128 256 512 1024; do
    convert "$work/mark-$size.png" "${stable[@]}" "PNG32:$work/icns-$size.png"
done
png2icns "$root/icons/icon.icns" "$work"/icns-{16,32,48,128,256,512,1024}.png >/dev/null

echo "make-artwork: artwork written under $root/web/img and $root/icons"
