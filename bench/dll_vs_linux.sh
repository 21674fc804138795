#!/usr/bin/env bash
# The colour kernels per level, Linux build against the Win32 build (the DLL's code) under wine,
# in one run on one core: runs alternate, ROUNDS of each (default 3), medians per cell.
#
#   bench/dll_vs_linux.sh        (env: ROUNDS=3, CORE=0: the core both are pinned to)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset bench >/dev/null && cmake --build --preset bench -j "$jobs" --target kernel_speed >/dev/null
cmake --preset win32-bench >/dev/null && cmake --build --preset win32-bench -j "$jobs" >/dev/null
linux=build/bench/bench/kernel_speed
win32=build/win32-bench/bench/kernel_speed.exe
export WINEPREFIX=$PWD/build/win32-bench/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
core=${CORE:-0}
for round in $(seq "${ROUNDS:-3}"); do
  taskset -c "$core" "$linux" > "$out/linux.$round"
  taskset -c "$core" wine "$win32" 2>/dev/null | tr -d '\r' > "$out/win32.$round"
done
# Median per cell over the rounds, then the table.
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
printf '%-10s %-6s %-7s %10s %10s %8s\n' transform format level "Linux" "DLL/wine" "DLL/Linux"
while read -r transform format level _; do
  l=$(cat "$out"/linux.* | awk -v t="$transform" -v f="$format" -v s="$level" '$1==t && $2==f && $3==s {print $4}' | median)
  w=$(cat "$out"/win32.* | awk -v t="$transform" -v f="$format" -v s="$level" '$1==t && $2==f && $3==s {print $4}' | median)
  printf '%-10s %-6s %-7s %10s %10s %8s\n' "$transform" "$format" "$level" "$l" "${w:--}" \
    "$(awk -v a="$l" -v b="${w:-0}" 'BEGIN {if (a > 0 && b > 0) printf "%.2f", b / a; else print "-"}')"
done < "$out/linux.1"
