#!/usr/bin/env bash
# The deep core's bits against another commit's: builds deep_digest on the working tree's core
# and on REV's (default c9a38b8, the first deep core), runs both, and compares every line of the
# tree's (each level) with REV's scalar line of the same case. Prints the lines that differ and
# exits 1 if any do. Builds in a temporary folder; about 3 minutes on 15 cores.
#
#   bench/deep_bits.sh [REV]
set -euo pipefail
cd "$(dirname "$0")/.."
rev=${1:-c9a38b8}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$tmp/old"
git archive "$rev" | tar -x -C "$tmp/old"
for side in old new; do
  src=$tmp/old
  [ "$side" = new ] && src=$PWD
  cmake -S "$src" -B "$tmp/build-$side" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTINCT_BUILD_TESTS=OFF \
    >/dev/null
  cmake --build "$tmp/build-$side" -j "$jobs" --target tinct_core >/dev/null
  # The program is this tree's; the core's headers and library are the side's.
  c++ -std=c++17 -O2 -I"$src" bench/deep_digest.cpp "$tmp/build-$side/core/libtinct_core.a" \
    -lpthread -o "$tmp/digest-$side"
  "$tmp/digest-$side" > "$tmp/$side.txt"
done
awk 'NR == FNR { if ($5 == "scalar") want[$1 " " $2 " " $3 " " $4] = $6; next }
     { key = $1 " " $2 " " $3 " " $4; n++
       if (want[key] != $6) { bad++; print "differs from '"$rev"' scalar: " $0 } }
     END { printf "== %d lines, %d differ from '"$rev"'\n", n, bad; exit bad > 0 }' \
  "$tmp/old.txt" "$tmp/new.txt"
