#!/usr/bin/env bash
# End to end: the tinct CLI against ffmpeg's huesaturation filter on the same 1080p job, whole
# process, default threads for both, output NUT (raw RGB) on stdout into /dev/null, plus ffmpeg
# with no filter at all (decoding and writing only: the floor of the job). Inputs: raw NUT,
# FFV1 as ffmpeg writes it by default (one slice, so decoding is mostly serial), and FFV1 as
# tinct writes it (16 slices, decoded in parallel). Prints the ratio of median wall times.
#
# The machine may be shared: each round runs every command of an input back to back in one
# hyperfine invocation, rounds alternate between inputs, and the medians are taken over all
# rounds.
#
#   bench/end_to_end.sh            (env: TINCT=path/to/tinct FRAMES=200 RUNS=5 ROUNDS=2 WORK=dir)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tinct=${TINCT:-$root/build/bench/cli/tinct}
[ -x "$tinct" ] || tinct=$root/build/release/cli/tinct
frames=${FRAMES:-200}
runs=${RUNS:-5}
rounds=${ROUNDS:-2}
source "$root/bench/work_folder.sh"
require end_to_end ffmpeg hyperfine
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
ffmpeg -nostdin -v error -i "$work/input.mkv" -c:v ffv1 -level 3 -slices 16 -slicecrc 1 -pix_fmt bgr0 \
  -y "$work/input-16-slices.mkv"

inputs=(input.nut input.mkv input-16-slices.mkv)
for ((round = 1; round <= rounds; round++)); do
  for input in "${inputs[@]}"; do
    in=$work/$input
    echo "== round $round/$rounds: $input -> NUT on stdout"
    hyperfine --style basic --warmup 1 --runs "$runs" --export-csv "$work/$input.$round.csv" \
      -n tinct "'$tinct' -q '$in' - '$script' > /dev/null" \
      -n ffmpeg-huesaturation "ffmpeg -nostdin -v error -i '$in' -vf '$filter' -f nut -c:v rawvideo - > /dev/null" \
      -n ffmpeg-no-filter "ffmpeg -nostdin -v error -i '$in' -f nut -c:v rawvideo - > /dev/null"
  done
done

# CSV columns: command, mean, stddev, median, ...; the median over rounds of each round's median.
summary=()
for input in "${inputs[@]}"; do
  summary+=("$(cat "$work/$input".*.csv | awk -F, -v name="$input" -v frames="$frames" '
    $1 == "command" { next }
    { t[$1] = t[$1] " " $4 }
    function median(list,   v, n, i, j, x) {
      n = split(list, v, " ")
      for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    END {
      a = median(t["tinct"]); f = median(t["ffmpeg-huesaturation"]); n = median(t["ffmpeg-no-filter"])
      printf "%-20s tinct %5.2f s (%4.0f fps)  ffmpeg huesaturation %5.2f s (%4.0f fps)  " \
             "ffmpeg no filter %5.2f s  ratio %4.2fx  (no filter / tinct %4.2f)\n", \
             name, a, frames / a, f, frames / f, n, f / a, n / a
    }')")
done
echo
echo "== end to end, medians of $rounds rounds x $runs runs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) cores"
printf '%s\n' "${summary[@]}"
