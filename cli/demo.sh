#!/usr/bin/env bash
# The demo: tinct on FFmpeg's built-in test pictures, no download. Writes into OUT_DIR:
#   graded.mkv       a 4 s 720p clip graded by the plugin (FFV1, lossless)
#   before.png       the source picture, after.png the same through a chain of calls
#   contact.png      the three functions at a few settings, each tile labelled
# Usage: cli/demo.sh [TINCT] [OUT_DIR]    (needs ffmpeg and the DejaVu font for the labels)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tinct=${1:-$root/build/release/cli/tinct}
out=${2:-$root/demo-out}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -x "$tinct" ] || { echo "demo: no tinct at $tinct; build the release preset first" >&2; exit 1; }
[ -f "$font" ] || { echo "demo: missing $font (Debian package fonts-dejavu-core)" >&2; exit 1; }
mkdir -p "$out"
tiles=$(mktemp -d)
trap 'rm -rf "$tiles"' EXIT

echo "== the main job: a 720p test clip through Tinctora"
"$tinct" 'lavfi:testsrc2=size=1280x720:rate=25:duration=4' "$out/graded.mkv" 'Tinctora(hue=20, sat=1.2)'

echo "== before / after"
src='testsrc2=size=640x360:rate=25,format=rgb24'
ffmpeg -nostdin -v error -y -f lavfi -i "$src" -frames:v 1 "$out/before.png"
"$tinct" -q "lavfi:$src" "$out/after.png" 'Tinctivo(hue=40, sat=1.5).Tinctessa(bright=8, cont=1.15)'

echo "== contact sheet"
tile='gradients=size=320x180:rate=25:c0=0x8a5a3c:c1=0x4a7a9a:c2=0x6a9a4a:c3=0xd8c8a0:nb_colors=4:seed=7,format=rgb24'
settings=(
  'Tinctora()'
  'Tinctora(hue=90)'
  'Tinctora(sat=1.8)'
  'Tinctora(bright=25, brightness="lightness")'
  'Tinctessa()'
  'Tinctessa(hue=-120)'
  'Tinctessa(sat=0.3)'
  'Tinctessa(cont=1.6)'
  'Tinctivo()'
  'Tinctivo(hue=180)'
  'Tinctivo(sat=2, bright=-20)'
  'Tinctivo(cont=0.5)'
)
inputs=()
i=0
for s in "${settings[@]}"; do
  "$tinct" -q "lavfi:$tile" "$tiles/$i.png" "$s"
  # Label in a band below the picture; the text goes through a file, free of filter escaping.
  printf '%s' "$s" > "$tiles/$i.txt"
  ffmpeg -nostdin -v error -y -i "$tiles/$i.png" -vf \
    "pad=iw:ih+28:0:0:color=0x202020,drawtext=fontfile=$font:textfile=$tiles/$i.txt:fontsize=12:fontcolor=white:x=6:y=h-21" \
    "$tiles/l$i.png"
  inputs+=(-i "$tiles/l$i.png")
  i=$((i + 1))
done
layout=""
for r in 0 1 2; do
  for c in 0 1 2 3; do
    layout+="${layout:+|}$((c * 320))_$((r * 208))"
  done
done
ffmpeg -nostdin -v error -y "${inputs[@]}" -filter_complex "xstack=inputs=12:layout=$layout" -frames:v 1 "$out/contact.png"
echo "== wrote $out: graded.mkv before.png after.png contact.png"
