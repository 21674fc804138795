#!/usr/bin/env bash
# Tries what packaging/dist.sh wrote as users install it: versions, lintian, the zip's DLLs,
# each wheel installed by pip beside the pinned genuine vapoursynth wheel (Linux natively, the
# Windows one under wine64, vspipe where a Python 3.12+ is at hand), the .deb on a new Debian 12
# root, and the source archives built on another with only a compiler and CMake.
#   packaging/check.sh DIST NATIVE WIN64 WORK
# NATIVE has tinct, vs_driver and vapoursynth_checksums built; WIN64 vs_driver.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 4 ] || { echo "usage: packaging/check.sh DIST NATIVE WIN64 WORK" >&2; exit 2; }
here=$PWD
abs() { case "$1" in /*) echo "$1" ;; *) echo "$here/$1" ;; esac; }
dist=$(abs "$1") native=$(abs "$2") win64=$(abs "$3") work=$(abs "$4")
version=$(sed -n 's/^project(tinct VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
python=/usr/bin/python3
passed=0 failed=0 skipped=0
ok() { echo "   ok: $*"; passed=$((passed + 1)); }
bad() { echo "   FAILED: $*"; failed=$((failed + 1)); }
skip() { echo "   skipped: $*"; skipped=$((skipped + 1)); }
rm -rf "$work"
mkdir -p "$work"

deb=$dist/tinct_${version}_amd64.deb
linux_wheel=$(ls "$dist"/vapoursynth_tinct-"$version"-py3-none-manylinux_2_*_x86_64.whl)
win_wheel=$dist/vapoursynth_tinct-$version-py3-none-win_amd64.whl
sdist=$dist/vapoursynth_tinct-$version.tar.gz
zip=$dist/tinct-$version-windows.zip
archive=$dist/tinct-$version.tar.gz
for f in "$deb" "$linux_wheel" "$win_wheel" "$sdist" "$zip" "$archive"; do
  [ -f "$f" ] || { echo "check: $f is missing (./run dist writes it)" >&2; exit 1; }
done

echo "== one version: $version"
(cd "$dist" && sha256sum --check --quiet SHA256SUMS) && ok "SHA256SUMS" || bad "SHA256SUMS"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] && ok "the .deb's Version" || bad "the .deb's Version is $(dpkg-deb -f "$deb" Version)"
debian_changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tinct/changelog.Debian.gz | gunzip)
debian_top=$(head -n 1 <<<"$debian_changelog")
[ "$debian_top" = "tinct ($version) unstable; urgency=medium" ] && ok "changelog.Debian.gz's top entry" || bad "changelog.Debian.gz starts '$debian_top'"
for w in "$linux_wheel" "$win_wheel"; do
  meta=$("$python" -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); print(z.read(next(n for n in z.namelist() if n.endswith(".dist-info/METADATA"))).decode())' "$w")
  for want in "Version: $version" "Requires-Dist: vapoursynth>=74" "Requires-Python: >=3.12"; do
    grep -qxF "$want" <<<"$meta" && ok "$(basename "$w"): $want" || bad "$(basename "$w") lacks '$want'"
  done
done
grep -qx "Version: $version" <<<"$(tar -xzOf "$sdist" "vapoursynth_tinct-$version/PKG-INFO")" && ok "the source distribution's PKG-INFO" || bad "the source distribution's PKG-INFO"
grep -q "^project(tinct VERSION $version " <<<"$(tar -xzOf "$archive" "tinct-$version/CMakeLists.txt")" && ok "the source archive's CMakeLists.txt" || bad "the source archive's version"
mkdir -p "$work/zip"
"$python" -m zipfile -e "$zip" "$work/zip"
for arch in x86:i686 x64:x86_64; do
  folder=${arch%%:*} triple=${arch##*:}-w64-mingw32
  cmake -DVERSION="$version" -DCHANGELOG=CHANGELOG.md -DWINDRES="$triple-windres" -DDLL="$work/zip/$folder/tinct.dll" \
    -P tests/packaging/version_agreement.cmake >"$work/version-$folder.log" 2>&1 \
    && ok "$folder/tinct.dll's VERSIONINFO (and CHANGELOG.md)" || { cat "$work/version-$folder.log"; bad "$folder/tinct.dll's VERSIONINFO"; }
done

echo "== lintian $(basename "$deb")"
lintian --pedantic --display-info "$deb" >"$work/lintian.txt" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.txt" | sed 's/^/   /' || true
if grep -q '^E: ' "$work/lintian.txt"; then bad "lintian reports errors"; else ok "lintian: no error ($(grep -c '^W: ' "$work/lintian.txt" || true) warnings)"; fi

echo "== $(basename "$zip")"
listing=$("$python" -m zipfile -l "$zip" | awk 'NR > 1 { print $1 }' | sort | tr '\n' ' ')
[ "$listing" = "LICENSE.txt README.txt x64/tinct.dll x86/tinct.dll " ] && ok "holds $listing" || bad "holds $listing"
cmake -DOBJDUMP=i686-w64-mingw32-objdump -DDLL="$work/zip/x86/tinct.dll" -DEXPORTS=_AvisynthPluginInit2@4 \
  -P cmake/check_dll_exports.cmake 2>&1 | sed 's/^-- /   x86: /' && ok "x86/tinct.dll: the 2.5 entry, system DLLs only" || bad "x86/tinct.dll's exports or imports"
cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DDLL="$work/zip/x64/tinct.dll" \
  "-DEXPORTS=avisynth_c_plugin_init;avisynth_c_plugin_init2;VapourSynthPluginInit2" \
  -P cmake/check_dll_exports.cmake 2>&1 | sed 's/^-- /   x64: /' && ok "x64/tinct.dll: AviSynth+'s and VapourSynth's entries, system DLLs only" || bad "x64/tinct.dll's exports or imports"
for where in 'plugins64+' 'plugins+' 'AviSynth\plugins' 'vapoursynth\plugins'; do
  grep -qF "$where" "$work/zip/README.txt" && ok "README.txt names $where" || bad "README.txt does not name $where"
done

# The wheels as pip installs them for a Python 3.12 (pip 23 checks Requires-Python against the
# interpreter it runs on, hence --ignore-requires-python with Debian's 3.11), beside the pinned
# genuine core: install_wheel WHEEL PLATFORM... DEST
install_wheel() {
  local wheel=$1 requirements=$2 dest=$3; shift 3
  local platforms=()
  for p in "$@"; do platforms+=(--platform "$p"); done
  { grep -v '^#' "$requirements"; echo "vapoursynth-tinct @ file://$wheel --hash=sha256:$(sha256sum "$wheel" | cut -d' ' -f1)"; } >"$dest.req"
  "$python" -m pip install --quiet --disable-pip-version-check --target "$dest" "${platforms[@]}" \
    --python-version 3.12 --implementation cp --only-binary=:all: --ignore-requires-python -r "$dest.req" >"$dest.log" 2>&1
}
# The tests' checksums of the same 11 calls, through the build's plugin (their first lines).
reference=$("$native/tests/vapoursynth_host/vapoursynth_checksums")
reference=$(head -n 11 <<<"$reference")

echo "== $(basename "$linux_wheel") with vapoursynth $(sed -n 's/^vapoursynth==\([0-9]*\).*/\1/p' tests/vapoursynth_host/wheel-requirements.txt)"
mkdir -p "$work/tools"
"$python" -m pip install --quiet --disable-pip-version-check --no-deps --require-hashes --only-binary=:all: \
  --target "$work/tools" -r packaging/python/build-requirements.txt >"$work/tools.log" 2>&1 || { cat "$work/tools.log"; exit 1; }
tag=$(basename "$linux_wheel" .whl | sed 's/.*-py3-none-//')
PYTHONPATH=$work/tools "$python" -m auditwheel show "$linux_wheel" >"$work/auditwheel.txt" 2>&1 || true
grep -q "consistent with the following platform tag: \"$tag\"" <<<"$(tr -s ' \n' ' ' <"$work/auditwheel.txt")" \
  && ok "auditwheel show: consistent with $tag" || { cat "$work/auditwheel.txt"; bad "auditwheel does not confirm $tag"; }
site=$work/site-linux
if install_wheel "$linux_wheel" tests/vapoursynth_host/wheel-requirements.txt "$site" "$tag" manylinux_2_28_x86_64; then
  ok "pip install --target: $(ls "$site" | grep dist-info | tr '\n' ' ')"
  loaded=$("$native/tests/packaging/vs_driver" "$site/vapoursynth/libvapoursynth.so.4" version 2>&1) || true
  [ "$loaded" = "tinct ${version%.*}
loaded from $site/vapoursynth/plugins/libtinct.so" ] && ok "the core autoloads tinct ${version%.*} from vapoursynth/plugins/" || bad "autoload: $loaded"
  sums=$("$native/tests/packaging/vs_driver" "$site/vapoursynth/libvapoursynth.so.4" checksums 2>&1) || true
  [ "$sums" = "$reference" ] && ok "the 11 calls over all 16,777,216 colours: the checksums of the tests' core" || { echo "$sums"; bad "checksums differ from vapoursynth_checksums"; }
  python312=$(ls -d "$HOME"/.pyenv/versions/3.1[2-9]*/bin/python3 /usr/bin/python3.1[2-9] 2>/dev/null | head -n 1 || true)
  if [ -n "$python312" ]; then
    mkdir -p "$work/vspipe"
    "$python312" packaging/check/vspipe_against_tinct.py "$site" "$native/cli/tinct" "$work/vspipe" \
      && ok "vspipe scripts ($python312) give tinct's bytes" || bad "vspipe against tinct"
  else
    skip "vspipe: no Python 3.12 or later on this machine (the core's wheel is for 3.12+)"
  fi
else
  cat "$site.log"
  bad "pip could not install the Linux wheel"
fi

echo "== $(basename "$win_wheel") with the Windows vapoursynth wheel, under wine64"
site=$work/site-win64
if install_wheel "$win_wheel" tests/vapoursynth_host/wheel-requirements-win64.txt "$site" win_amd64; then
  ok "pip install --target: $(ls "$site" | grep dist-info | tr '\n' ' ')"
  run_win() { cmake/wine64-run.sh "$work/wineprefix" "$win64/tests/packaging/vs_driver.exe" "$@" 2>>"$work/wine.log" | tr -d '\r'; }
  loaded=$(run_win "$site/vapoursynth/libvapoursynth.dll" version) || true
  [ "$loaded" = "tinct ${version%.*}
loaded from Z:$site/vapoursynth/plugins/tinct.dll" ] && ok "the Windows core autoloads tinct ${version%.*} from vapoursynth\\plugins\\" || bad "autoload under wine64: $loaded"
  sums=$(run_win "$site/vapoursynth/libvapoursynth.dll" checksums) || true
  [ "$sums" = "$reference" ] && ok "the 11 calls over all colours: Linux's checksums" || { echo "$sums"; bad "the Windows checksums differ from Linux's"; }
else
  cat "$site.log"
  bad "pip could not install the Windows wheel"
fi

fresh=../shared/tools/fresh-machine
if [ "$(id -u)" -eq 0 ] && [ -x "$fresh" ]; then
  for what in deb source; do
    echo "== on a new Debian 12 root: packaging/check/${what}_on_fresh_machine.sh"
    if "$fresh" --copy "$dist" -- "bash packaging/check/${what}_on_fresh_machine.sh in/$(basename "$dist")" >"$work/fresh-$what.log" 2>&1; then
      grep -E '^(==|   )' "$work/fresh-$what.log" | grep -v '^== the ' || true
      ok "$(tail -n 1 "$work/fresh-$what.log")"
    else
      tail -n 40 "$work/fresh-$what.log"
      bad "the $what check on a new root (log: $work/fresh-$what.log)"
    fi
  done
else
  skip "the new-root checks need root and ../shared/tools/fresh-machine"
fi

echo "dist-check: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
