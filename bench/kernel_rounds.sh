#!/usr/bin/env bash
# kernel_speed for Linux and for Win32 (the DLL's code, under wine), alternating on one pinned
# core, ROUNDS of each, on frame 30 of testsrc2 and the gradient. Writes the per-cell medians to
# OUT as "linux|dll transform frame format level Mpix/s" lines after '#' notes.
#
#   bench/kernel_rounds.sh OUT        (env: ROUNDS=3, CORE=the last core)
#
# Exits 3, saying why, when the Win32 side cannot be built or run here.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: bench/kernel_rounds.sh OUT}
jobs=$(nproc 2>/dev/null || echo 2)
# The last core this process may use by default: core 0 takes more of the system's interrupts
# and housekeeping.
last_core=$(awk '/^Cpus_allowed_list/ {print $2}' /proc/self/status | tr ',-' '\n\n' | tail -n 1)
rounds=${ROUNDS:-3} core=${CORE:-${last_core:-0}}
for tool in wine i686-w64-mingw32-g++-posix; do
  if ! command -v "$tool" >/dev/null; then
    echo "kernel_rounds: $tool not found, no Win32 DLL figures (./run setup installs it)" >&2
    exit 3
  fi
done
bench_build=${BENCH_BUILD:-build/bench}
cmake --preset bench -B "$bench_build" >/dev/null && cmake --build "$bench_build" -j "$jobs" --target kernel_speed >/dev/null
cmake --preset win32-bench >/dev/null && cmake --build --preset win32-bench -j "$jobs" >/dev/null
linux=$bench_build/bench/kernel_speed
win32=build/win32-bench/bench/kernel_speed.exe
export WINEPREFIX=$PWD/build/win32-bench/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The very filter frames.cpp renders testsrc2 with, so the same pixels; BGRA here, and
# kernel_speed takes the colour bytes for RGB24 as frames.cpp does.
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080:rate=25 -vf 'select=eq(n\,30)' \
  -frames:v 1 -f rawvideo -pix_fmt bgra "$tmp/testsrc2.bgra"
args=(--frame "testsrc2=$tmp/testsrc2.bgra")

for round in $(seq "$rounds"); do
  echo "== kernel_speed round $round of $rounds on core $core: Linux, then the DLL under wine" >&2
  taskset -c "$core" "$linux" "${args[@]}" > "$tmp/linux.$round"
  # wine's own stderr and output to files, not pipes: wineserver may hold a pipe open.
  if ! taskset -c "$core" wine "$win32" "${args[@]}" > "$tmp/dll.raw" 2> "$tmp/wine.err"; then
    echo "kernel_rounds: the Win32 kernel_speed failed under wine:" >&2
    tail -n 5 "$tmp/wine.err" >&2
    exit 3
  fi
  tr -d '\r' < "$tmp/dll.raw" > "$tmp/dll.$round"
done

# Median per cell (mean of the middle two for an even count), cells in kernel_speed's order.
medians() {  # build files...
  local build=$1; shift
  awk -v b="$build" '
    { k = $1 " " $2 " " $3 " " $4; if (!(k in n)) order[++cells] = k; v[k, ++n[k]] = $5 + 0 }
    END {
      for (c = 1; c <= cells; ++c) {
        k = order[c]; m = n[k]
        for (i = 2; i <= m; ++i)  # insertion sort: a handful of rounds
          for (j = i; j > 1 && v[k, j - 1] > v[k, j]; --j) { t = v[k, j]; v[k, j] = v[k, j - 1]; v[k, j - 1] = t }
        print b, k, (m % 2 ? v[k, (m + 1) / 2] : (v[k, m / 2] + v[k, m / 2 + 1]) / 2)
      }
    }' "$@"
}
{
  echo "# $rounds round(s) alternating on core $core, median per cell; $(wine --version 2>/dev/null || echo wine)"
  medians linux "$tmp"/linux.*
  medians dll "$tmp"/dll.*
} > "$out"
