#!/usr/bin/env bash
# On a new Debian 12 root (fresh-machine --copy DIST): the plugin alone built from the source
# archive with only g++, CMake and make installed; then the VapourSynth source distribution
# built into a wheel by its own CMake hook (with the pinned backend).
#   packaging/check/source_on_fresh_machine.sh in/dist
set -euo pipefail
dist=$(readlink -f "$1")
archive=$(ls "$dist"/tinct-*.tar.gz)
sdist=$(ls "$dist"/vapoursynth_tinct-*.tar.gz)
here=$PWD
export DEBIAN_FRONTEND=noninteractive
fail() { echo "FAILED: $*" >&2; exit 1; }
log=/tmp/apt.log
apt-get update -q >"$log" 2>&1 || { cat "$log"; fail "apt-get update"; }
apt-get install -y -q --no-install-recommends g++ cmake make >"$log" 2>&1 || { tail -n 20 "$log"; fail "apt-get install g++ cmake make"; }
jobs=$(nproc)

echo "== $(basename "$archive"): the plugin with g++, CMake and make alone"
mkdir -p /tmp/src && tar -xzf "$archive" -C /tmp/src
src=$(ls -d /tmp/src/tinct-*)
cmake -S "$src" -B /tmp/plugin -DTINCT_BUILD_CLI=OFF -DTINCT_BUILD_TESTS=OFF >/tmp/configure.log 2>&1 \
  || { cat /tmp/configure.log; fail "configure"; }
grep -i "left out" /tmp/configure.log | sed 's/^-- /   /' || true
cmake --build /tmp/plugin --target tinct_plugin -j "$jobs" >/tmp/build.log 2>&1 || { tail -n 30 /tmp/build.log; fail "build"; }
cmake -DNM=nm -DLIB=/tmp/plugin/plugin/libtinct.so \
  "-DEXPECTED=avisynth_c_plugin_init;avisynth_c_plugin_init2;tinct_substitute_host_init;VapourSynthPluginInit2" \
  -P "$src/cmake/check_so_exports.cmake" | sed 's/^-- /   /'

echo "== $(basename "$sdist"): a wheel built from it"
apt-get install -y -q --no-install-recommends python3-pip >"$log" 2>&1 || { tail -n 20 "$log"; fail "apt-get install python3-pip"; }
python3 -m pip install -q --disable-pip-version-check --no-deps --require-hashes --only-binary=:all: \
  --target /tmp/backend -r "$here/packaging/python/build-requirements.txt" 2>/tmp/pip.log || { cat /tmp/pip.log; fail "the pinned backend"; }
# pip as the build front end; the backend is the pinned one (no build isolation). Python 3.11
# builds it; the wheel is for 3.12 and later.
PYTHONPATH=/tmp/backend python3 -m pip wheel -q --disable-pip-version-check --no-deps --no-build-isolation \
  --ignore-requires-python -w /tmp/wheel "$sdist" >/tmp/wheel.log 2>&1 || { tail -n 30 /tmp/wheel.log; fail "building the wheel"; }
wheel=$(ls /tmp/wheel/*.whl)
echo "   $(basename "$wheel")"
grep -q 'vapoursynth/plugins/libtinct.so' <<<"$(python3 -m zipfile -l "$wheel")" || fail "no vapoursynth/plugins/libtinct.so in the wheel"
mkdir -p /tmp/unpacked && python3 -m zipfile -e "$wheel" /tmp/unpacked
lib=/tmp/unpacked/vapoursynth/plugins/libtinct.so
# The C++ runtime is inside: nothing but the C library's parts is needed.
needed=$(objdump -p "$lib" | sed -n 's/^ *NEEDED *//p' | sort | tr '\n' ' ')
case "$needed" in
  *libstdc++*) fail "the wheel's library needs libstdc++: $needed" ;;
esac
echo "   vapoursynth/plugins/libtinct.so needs: $needed"
cmake -DNM=nm -DLIB="$lib" \
  "-DEXPECTED=avisynth_c_plugin_init;avisynth_c_plugin_init2;tinct_substitute_host_init;VapourSynthPluginInit2" \
  -P "$src/cmake/check_so_exports.cmake" | sed 's/^-- /   /'
echo "== the source archives passed"
