#!/usr/bin/env bash
# Builds the bench preset and runs the whole benchmark: kernel_speed for Linux and for the Win32
# DLL under wine, alternating on one core (kernel_rounds.sh), then the Google Benchmark program
# (tinct on every level against OpenCV, the memory ceiling, table build, multi-core scaling),
# whose summary takes the DLL's figures as columns, the deep core's program (deep_bench: every
# deep format, model and level beside 8 bits, and its instance build), frames per second under
# both hosts with frames asked for one at a time (host_fps.sh) and in VapourSynth's core on deep
# formats (vs_fps.sh), and the end-to-end comparison with ffmpeg.
# Extra arguments go to the benchmark programs.
#
#   bench/run.sh [--benchmark_filter=...]
#   (env: REPS=9, DEEP_REPS=3, E2E=0 to skip the end-to-end part, ROUNDS=3 and CORE=the last core
#   for kernel_rounds.sh, BENCH_BUILD=build/bench the bench preset's build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
bench_build=${BENCH_BUILD:-build/bench}
cmake --preset bench -B "$bench_build" >/dev/null
cmake --build "$bench_build" -j "$(nproc 2>/dev/null || echo 2)"
reps=${REPS:-9}
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
dll=()
status=0
BENCH_BUILD=$bench_build bench/kernel_rounds.sh "$figures" || status=$?
case $status in
  0) dll=(--dll_figures="$figures") ;;
  3) echo "== no Win32 DLL columns in the summary (see above)" ;;
  *) exit "$status" ;;
esac
# Repetitions interleaved at random across benchmarks: on a shared machine a noisy moment then
# hits every benchmark alike instead of all repetitions of one.
if [ -x "$bench_build/bench/tinct_bench" ]; then
  "$bench_build/bench/tinct_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 "${dll[@]}" "$@"
else
  echo "== no tinct_bench: it needs OpenCV 4's development files (libopencv-dev)"
fi
# The deep core per format, model and level beside the 8-bit path, ending in its own table.
echo
"$bench_build/bench/deep_bench" --benchmark_repetitions="${DEEP_REPS:-3}" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.1 "$@"
echo
BENCH_BUILD=$bench_build bench/host_fps.sh
echo
bench/vs_fps.sh "$bench_build"
if [ "${E2E:-1}" != 0 ]; then
  echo
  TINCT=$bench_build/cli/tinct RUNS=${RUNS:-5} bench/end_to_end.sh
fi

# What a reader of the targets above needs to know about this machine.
flags=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true)
level=scalar
for f in sse4_1:sse4.1 avx2:avx2; do
  [[ " $flags " == *" ${f%%:*} "* ]] && level=${f#*:}
done
[[ " $flags " == *" avx512f "* && " $flags " == *" avx512bw "* ]] && level=avx512
# A virtual machine's model name can be the brand alone: the family and model say which core.
cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)
family=$(lscpu 2>/dev/null | sed -n 's/^CPU family: *//p' | head -n 1)
model=$(lscpu 2>/dev/null | sed -n 's/^Model: *//p' | head -n 1)
[ -n "$family" ] && [ -n "$model" ] && cpu="$cpu (family $family, model $model)"
echo
echo "== Ran on: ${cpu:-unknown CPU} ($(nproc) cores), widest SIMD level $level."
echo "   tinct_bench's 'Targets on ...' lines above say, per target, met or MISSED on this CPU:"
echo "   4x the best OpenCV HSV round trip at the widest level and at avx2 (the level forced, as"
echo "   TINCT_SIMD=avx2 forces it), best / bound per cell, the DLL, scaling and table build."
echo "   They depend on the CPU and on how busy it is: rerun at a quiet moment. The host figures"
echo "   (host_fps, vs_fps) are medians of rounds that alternate between the modes compared."
echo "   Which level and which hue-code / quotient forms run is timed on this CPU at start-up: the"
echo "   summary's header lists the forms per level, fastest first."
echo "   Google Benchmark's 'Library was built as DEBUG' warning is about Debian's build of that"
echo "   library, not tinct's (the bench preset is a Release build)."
