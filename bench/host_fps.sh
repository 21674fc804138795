#!/usr/bin/env bash
# Frames per second where the host asks for one frame at a time (the genuine 2.6 host's way):
# 1080p RGB32 from a caching source, so the host copies each frame before the filter runs.
# The Linux library under the substitute host (bench/host_fps.cpp), then the Win32 DLL under the
# Microsoft-ABI host under wine (its fps mode, tests/msvc_host/timing_case.cpp); each on the row
# pool and on one thread, alternating in its own process. About 25 s.
#
#   bench/host_fps.sh        (the DLL's part is left out, saying why, without wine or mingw)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
jobs=$((jobs > 8 ? 8 : jobs))
bench_build=${BENCH_BUILD:-build/bench}
cmake --preset bench -B "$bench_build" >/dev/null && cmake --build "$bench_build" -j "$jobs" --target host_fps >/dev/null
"$bench_build/bench/host_fps"
for tool in wine i686-w64-mingw32-g++-posix clang ld.lld; do
  if ! command -v "$tool" >/dev/null; then
    echo "host_fps: $tool not found, no figures for the Win32 DLL (./run setup installs it)" >&2
    exit 0
  fi
done
if ! { cmake --preset win32 && cmake --build --preset win32 -j "$jobs" --target msvc_host; } >/dev/null; then
  echo "host_fps: the win32 preset's Microsoft-ABI host did not build, no figures for the DLL" >&2
  exit 0
fi
export WINEPREFIX=$PWD/build/win32/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY TINCT_HOST_FRAME_THREADS
mkdir -p "$WINEPREFIX"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Output to a file, not a pipe: wineserver may hold a pipe open.
if ! wine build/win32/tests/msvc_host/msvc_host.exe build/win32/plugin/tinct.dll fps > "$out" 2>&1; then
  tr -d '\r' < "$out" >&2
  exit 1
fi
tr -d '\r' < "$out" | grep -v '^wine: \|all .* checks passed'
