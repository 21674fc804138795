#!/usr/bin/env bash
# End to end: the tinct CLI against ffmpeg's huesaturation filter on the same 1080p job, whole
# process, default threads for both, output NUT (raw RGB) on stdout into /dev/null. Runs the job
# with an FFV1 input and with a raw NUT input and prints the ratio of median wall times.
#
#   bench/end_to_end.sh            (env: TINCT=path/to/tinct FRAMES=200 RUNS=5 WORK=dir)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tinct=${TINCT:-$root/build/bench/cli/tinct}
[ -x "$tinct" ] || tinct=$root/build/release/cli/tinct
frames=${FRAMES:-200}
runs=${RUNS:-5}
work=${WORK:-$(mktemp -d)}
keep=${WORK:+1}
cleanup() { [ -n "$keep" ] || rm -rf "$work"; }
trap cleanup EXIT

for tool in ffmpeg hyperfine; do
  command -v "$tool" >/dev/null || { echo "end_to_end: $tool is not installed" >&2; exit 1; }
done
if [ ! -x "$tinct" ]; then
  echo "end_to_end: no tinct binary (build the bench or release preset first): $tinct" >&2
  exit 1
fi

# A comparable grade: hue +20 degrees, a little more saturation, a little brighter.
script='Tinctora(hue=20, sat=1.2, bright=5)'
filter='huesaturation=hue=20:saturation=0.2:intensity=0.02'

echo "== input: $frames frames of testsrc2, 1920x1080, RGB32 (bgr0)"
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v "$frames" \
  -c:v ffv1 -pix_fmt bgr0 -y "$work/input.mkv"
ffmpeg -nostdin -v error -i "$work/input.mkv" -c:v rawvideo -f nut -y "$work/input.nut"

summary=()
for input in input.mkv input.nut; do
  in=$work/$input
  echo "== $input -> NUT on stdout"
  hyperfine --style basic --warmup 1 --runs "$runs" --export-csv "$work/$input.csv" \
    -n tinct "'$tinct' -q '$in' - '$script' > /dev/null" \
    -n ffmpeg-huesaturation "ffmpeg -nostdin -v error -i '$in' -vf '$filter' -f nut -c:v rawvideo - > /dev/null" \
    -n ffmpeg-no-filter "ffmpeg -nostdin -v error -i '$in' -f nut -c:v rawvideo - > /dev/null"
  # Columns: command, mean, stddev, median, ...
  summary+=("$(awk -F, -v name="$input" -v frames="$frames" '
    NR > 1 { median[$1] = $4 }
    END {
      t = median["tinct"]; f = median["ffmpeg-huesaturation"]; n = median["ffmpeg-no-filter"]
      printf "%-10s tinct %6.2f s (%4.0f fps)  ffmpeg huesaturation %6.2f s (%4.0f fps)  " \
             "ffmpeg without filter %6.2f s  ratio %4.2fx\n", name, t, frames / t, f, frames / f, n, f / t
    }' "$work/$input.csv")")
done
echo
echo "== end to end, medians of $runs runs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) cores"
printf '%s\n' "${summary[@]}"
