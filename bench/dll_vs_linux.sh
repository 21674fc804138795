#!/usr/bin/env bash
# The colour kernels per level, Linux build against the Win32 build (the DLL's code) under wine,
# in one run on one core: runs alternate, ROUNDS of each (default 3), medians per cell
# (kernel_rounds.sh), printed side by side with their ratio.
#
#   bench/dll_vs_linux.sh        (env: ROUNDS=3, CORE=the last core: the one both are pinned to)
set -euo pipefail
cd "$(dirname "$0")/.."
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
bench/kernel_rounds.sh "$figures"
grep '^#' "$figures"
printf '%-10s %-9s %-6s %-7s %10s %10s %9s\n' transform frame format level Linux DLL/wine DLL/Linux
awk '$1 == "linux" || $1 == "dll" { v[$1 " " $2 " " $3 " " $4 " " $5] = $6 }
     $1 == "linux" { order[++n] = $2 " " $3 " " $4 " " $5 }
     END {
       for (i = 1; i <= n; ++i) {
         split(order[i], c, " ")
         l = v["linux " order[i]]; w = v["dll " order[i]]
         printf "%-10s %-9s %-6s %-7s %10.1f %10s %9s\n", c[1], c[2], c[3], c[4], l,
                (w == "" ? "-" : sprintf("%.1f", w)), (l > 0 && w > 0 ? sprintf("%.2f", w / l) : "-")
       }
     }' "$figures"
