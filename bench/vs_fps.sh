#!/usr/bin/env bash
# Frames per second in the genuine VapourSynth core (the pinned wheel the tests fetch), one
# thread: Tinctora, Tinctessa and Tinctivo on 1080p RGB48 and RGBS next to std.Expr and
# std.Levels on the same frames (bench/vs_fps.py). About 30 s.
#
#   bench/vs_fps.sh [BUILD_DIR]    (default build/bench; left out, saying why, without the
#                                  wheel or a Python 3.12+ for its module)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
wheel=build/vapoursynth-wheel
if [ "$build" = build/bench ]; then
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake --preset bench >/dev/null && cmake --build --preset bench -j "$jobs" --target tinct_plugin >/dev/null
fi
status=0
tests/vapoursynth_host/fetch_wheel.sh "$wheel" || status=$?
case $status in
  0) ;;
  3) echo "vs_fps: no VapourSynth wheel, no figures in its core" >&2; exit 0 ;;
  *) exit "$status" ;;  # not the pinned file, or another failure: said above
esac
# The wheel's module is built for CPython 3.12.
python=$(ls -d "$HOME"/.pyenv/versions/3.1[2-9]*/bin/python3 /usr/bin/python3.1[2-9] 2>/dev/null | head -n 1 || true)
if [ -z "$python" ]; then
  echo "vs_fps: no Python 3.12 or later, no figures in VapourSynth's core" >&2
  exit 0
fi
PYTHONPATH=$wheel "$python" bench/vs_fps.py "$build/plugin/libtinct.so" "${@:2}"
