#!/usr/bin/env bash
# The same 1080p grade through ffmpeg's frei0r filter (tinctora.so) and through tinct, whole
# process, raw NUT in (BGRA, or RGBA with PIX_FMT=rgba), NUT on stdout into /dev/null, in one
# hyperfine run; plus tinct on one thread (ffmpeg runs a frei0r filter on one), ffmpeg with no
# filter (the floor) and ffmpeg converting to RGBA alone (what it inserts before the filter, which
# takes RGBA8888: nothing for RGBA input). Checks first that both give the same bytes, then prints
# each median and the ratios.
#
#   bench/frei0r_end_to_end.sh     (env: BUILD=build/release FRAMES=200 RUNS=5 WORK=dir
#                                   PIX_FMT=bgra|rgba)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/release}
tinct=$build/cli/tinct
export FREI0R_PATH=$build/frei0r/plugins
frames=${FRAMES:-200}
runs=${RUNS:-5}
pix_fmt=${PIX_FMT:-bgra}
case "$pix_fmt" in
  bgra | rgba) ;;
  *)
    echo "frei0r_end_to_end: PIX_FMT must be bgra or rgba, not '$pix_fmt'" >&2
    exit 1
    ;;
esac
source "$root/bench/work_folder.sh"
require frei0r_end_to_end ffmpeg hyperfine md5sum
if [ ! -x "$tinct" ] || [ ! -f "$FREI0R_PATH/tinctora.so" ]; then
  echo "frei0r_end_to_end: build the release preset first (no $tinct or $FREI0R_PATH/tinctora.so)" >&2
  exit 1
fi

# hue +20 degrees, saturation x1.2, brightness +5 levels: x = (20+180)/360, (1.2+1)/4, (5+256)/512.
script='Tinctora(hue=20, sat=1.2, bright=5)'
filter='frei0r=tinctora:0.5555555556|0.55|0.509765625'

echo "== input: $frames frames of testsrc2, 1920x1080, ${pix_fmt^^}, raw NUT"
in=$work/input-$pix_fmt.nut
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v "$frames" \
  -pix_fmt "$pix_fmt" -c:v rawvideo -f nut -y "$in"

a=$("$tinct" -q "$in" - "$script" | ffmpeg -nostdin -v error -i - -f rawvideo -pix_fmt bgra - | md5sum)
b=$(ffmpeg -nostdin -v error -i "$in" -vf "$filter" -f rawvideo -pix_fmt bgra - | md5sum)
if [ "$a" != "$b" ]; then
  echo "frei0r_end_to_end: ffmpeg's frei0r output differs from tinct's" >&2
  exit 1
fi
echo "== same bytes from both: ${a%% *}"

hyperfine --style basic --warmup 1 --runs "$runs" --export-csv "$work/times.csv" \
  -n tinct "'$tinct' -q '$in' - '$script' > /dev/null" \
  -n tinct-one-thread "'$tinct' -q --threads 1 '$in' - '$script' > /dev/null" \
  -n ffmpeg-frei0r "ffmpeg -nostdin -v error -i '$in' -vf '$filter' -f nut -c:v rawvideo - > /dev/null" \
  -n ffmpeg-no-filter "ffmpeg -nostdin -v error -i '$in' -f nut -c:v rawvideo - > /dev/null" \
  -n ffmpeg-to-rgba "ffmpeg -nostdin -v error -i '$in' -vf format=rgba -f nut -c:v rawvideo - > /dev/null"

echo
echo "== medians, $pix_fmt input, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) cores"
awk -F, -v frames="$frames" '
  $1 == "command" { next }
  { t[$1] = $4; printf "%-18s %6.2f s  %5.0f fps\n", $1, $4, frames / $4 }
  END {
    printf "ffmpeg-frei0r / tinct            %4.2fx\n", t["ffmpeg-frei0r"] / t["tinct"]
    printf "ffmpeg-frei0r / tinct-one-thread %4.2fx\n", t["ffmpeg-frei0r"] / t["tinct-one-thread"]
    printf "filter cost in ffmpeg (frei0r - no filter) %5.2f s, %4.1f ms a frame\n", \
      t["ffmpeg-frei0r"] - t["ffmpeg-no-filter"], 1000 * (t["ffmpeg-frei0r"] - t["ffmpeg-no-filter"]) / frames
    over = t["ffmpeg-frei0r"] - t["ffmpeg-no-filter"]
    convert = t["ffmpeg-to-rgba"] - t["ffmpeg-no-filter"]
    share = over > 0 ? 100 * convert / over : 0
    printf "conversion to rgba alone (to-rgba - no filter) %5.2f s, %4.1f%% of that filter cost\n", \
      convert, share
  }' "$work/times.csv"
