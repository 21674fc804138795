#!/bin/sh
# Runs a Win64 program under wine64 for CTest: wine64-run.sh PREFIX PROGRAM [ARGS...]
# As wine-run.sh (console only, quiet, own prefix, stderr through a file so CTest does not wait
# for wineserver), with a 64-bit prefix.
prefix=$1
shift
mkdir -p "$prefix" || exit 1
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
errors=$(mktemp) || exit 1
/usr/lib/wine/wine64 "$@" 2>"$errors"
status=$?
cat "$errors" >&2
rm -f "$errors"
exit $status
