#!/bin/sh
# Runs a Win32 program under wine for CTest: wine-run.sh PREFIX PROGRAM [ARGS...]
# Console only, quiet, with its own prefix. wineserver keeps wine's stderr open after the program
# exits, and CTest would wait for that pipe to close, so stderr goes to a file, printed afterwards.
prefix=$1
shift
mkdir -p "$prefix" || exit 1
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
errors=$(mktemp) || exit 1
wine "$@" 2>"$errors"
status=$?
cat "$errors" >&2
rm -f "$errors"
exit $status
