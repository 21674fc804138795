#!/usr/bin/env bash
# Writes the release artefacts into OUT from built trees: the Debian package (from NATIVE's
# install), the VapourSynth wheels and their source distribution, the Windows zip (WIN32's and
# WIN64's DLLs) and the source archive (git archive of HEAD). WORK is scratch space.
#   packaging/dist.sh OUT NATIVE WIN32 WIN64 WORK
# NATIVE must have tinct, tinct_plugin and the frei0r filters built; WIN32 and WIN64 the plugin.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 5 ] || { echo "usage: packaging/dist.sh OUT NATIVE WIN32 WIN64 WORK" >&2; exit 2; }
out=$1 native=$2 win32=$3 win64=$4 work=$5
here=$PWD
abs() { case "$1" in /*) echo "$1" ;; *) echo "$here/$1" ;; esac; }
out=$(abs "$out") native=$(abs "$native") win32=$(abs "$win32") win64=$(abs "$win64") work=$(abs "$work")

version=$(sed -n 's/^project(tinct VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "dist: no project(tinct VERSION ...) in CMakeLists.txt" >&2; exit 1; }
# CHANGELOG.md's top entry is this release and gives its date (the Debian changelog's too).
top=$(grep -m1 '^## ' CHANGELOG.md)
case "$top" in
  "## $version - "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]) released=${top##* - } ;;
  *) echo "dist: CHANGELOG.md's top entry '$top' is not '## $version - YYYY-MM-DD'" >&2; exit 1 ;;
esac
for f in "$native/cli/tinct" "$native/plugin/libtinct.so" "$win32/plugin/tinct.dll" "$win64/plugin/tinct.dll"; do
  [ -f "$f" ] || { echo "dist: $f is not built" >&2; exit 1; }
done
# Every file's time is the commit's, so the same commit gives the same archives.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

rm -rf "$out" "$work"
mkdir -p "$out" "$work"

# The build backend and auditwheel, the pinned files only, into a folder of their own.
tools=$work/python-tools
python=/usr/bin/python3
"$python" -m pip install --quiet --disable-pip-version-check --no-deps --require-hashes \
  --only-binary=:all: --target "$tools" -r packaging/python/build-requirements.txt 2>"$work/pip.log" \
  || { cat "$work/pip.log" >&2; exit 1; }
backend() {  # the PEP 517 hooks, called as a build front end calls them: backend HOOK OUTDIR
  PYTHONPATH=$tools "$python" -c 'import sys, hatchling.build as b; print(getattr(b, sys.argv[1])(sys.argv[2]))' "$@"
}

echo "== source archive"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "   (HEAD only: uncommitted changes are not in it)"
fi
git archive --format=tar.gz --prefix="tinct-$version/" -o "$out/tinct-$version.tar.gz" HEAD

echo "== VapourSynth source distribution and wheels (hatchling)"
sdist=$(cd packaging/python && backend build_sdist "$out" | tail -n 1)
mkdir -p "$work/sdist"
tar -xzf "$out/$sdist" -C "$work/sdist"
sdist_dir=$work/sdist/${sdist%.tar.gz}
# Linux: built from the source distribution by its own hook (CMake, the C++ runtime linked in).
# The tag is what auditwheel finds the library's symbols allow; a wheel claiming more is refused.
linux_tag=manylinux_2_34_x86_64
(cd "$sdist_dir" && TINCT_WHEEL_PLATFORM=$linux_tag backend build_wheel "$out" >"$work/wheel-linux.log" 2>&1) \
  || { tail -n 30 "$work/wheel-linux.log" >&2; exit 1; }
linux_wheel=$out/vapoursynth_tinct-$version-py3-none-$linux_tag.whl
PYTHONPATH=$tools "$python" -m auditwheel show "$linux_wheel" >"$work/auditwheel.txt"
if ! grep -q "consistent with the following platform tag: \"$linux_tag\"" <<<"$(tr -s ' \n' ' ' <"$work/auditwheel.txt")"; then
  cat "$work/auditwheel.txt" >&2
  echo "dist: auditwheel does not confirm $linux_tag" >&2
  exit 1
fi
# Windows x64: the tested DLL, packed from the same source distribution.
(cd "$sdist_dir" && TINCT_PREBUILT_PLUGIN=$win64/plugin/tinct.dll TINCT_WHEEL_PLATFORM=win_amd64 \
  backend build_wheel "$out" >"$work/wheel-win64.log" 2>&1) || { cat "$work/wheel-win64.log" >&2; exit 1; }

echo "== Debian package"
root=$work/deb
for component in cli frei0r docs; do
  DESTDIR=$root cmake --install "$native" --prefix /usr --component "$component" --strip >/dev/null
done
# As Debian's dh_strip leaves them: without the compiler's notes either.
find "$root/usr/bin" "$root/usr/lib" -type f | xargs strip --remove-section=.comment --remove-section=.note
doc=$root/usr/share/doc/tinct
rm -f "$doc/LICENSE"  # the copyright file states the licence; the full text is in common-licenses
cp packaging/debian/copyright "$doc/copyright"
gzip -9n <CHANGELOG.md >"$doc/changelog.gz"
maintainer="tinct maintainers <maintainers@users.noreply.c-seed-1ba85515.example>"
{
  echo "tinct ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version: see /usr/share/doc/tinct/changelog.gz."
  echo
  echo " -- $maintainer  $(LC_ALL=C date -u -R -d "$released")"
} | gzip -9n >"$doc/changelog.Debian.gz"
find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +
# AviSynth+ autoloads from <libdir>/avisynth: the plugin that tinct loads, linked there. Debian's
# AviSynth+ has the multiarch libdir, not the lib/avisynth the install step links.
rm -r "$root/usr/lib/avisynth"
mkdir -p "$root/usr/lib/x86_64-linux-gnu/avisynth"
ln -s ../../tinct/libtinct.so "$root/usr/lib/x86_64-linux-gnu/avisynth/libtinct.so"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/tinct"
# Dependencies from the libraries the binaries link, as Debian's own packages compute them.
mkdir -p "$work/shlibdeps/debian"
printf 'Source: tinct\n\nPackage: tinct\nArchitecture: amd64\n' >"$work/shlibdeps/debian/control"
mapfile -t binaries < <(find "$root/usr/bin" "$root/usr/lib" -type f \( -name tinct -o -name '*.so' \))
depends=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O "${binaries[@]/#/-e}" 2>"$work/shlibdeps.log" \
  | sed -n 's/^shlibs:Depends=//p') || { cat "$work/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { echo "dist: dpkg-shlibdeps found no dependencies" >&2; cat "$work/shlibdeps.log" >&2; exit 1; }
# tinct loads libavdevice only for lavfi: inputs (dlopen, which dpkg-shlibdeps cannot see).
recommends=libavdevice$(pkg-config --modversion libavdevice | cut -d. -f1)
mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
sed -e "s|@VERSION@|$version|" -e "s|@MAINTAINER@|$maintainer|" -e "s|@DEPENDS@|$depends|" -e "s|@RECOMMENDS@|$recommends|" \
  -e "s|@INSTALLED_SIZE@|$(du -sk --exclude=DEBIAN "$root" | cut -f1)|" \
  packaging/debian/control.in >"$root/DEBIAN/control"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/tinct_${version}_amd64.deb" >/dev/null

echo "== Windows zip"
sed "s|@VERSION@|$version|" packaging/windows/README.txt.in >"$work/README.txt"
"$python" - "$out/tinct-$version-windows.zip" "$released" "$win32/plugin/tinct.dll" "$win64/plugin/tinct.dll" \
  "$work/README.txt" LICENSE <<'PY'
import sys, zipfile
out, released, x86, x64, readme, licence = sys.argv[1:]
when = tuple(int(p) for p in released.split("-")) + (0, 0, 0)
with zipfile.ZipFile(out, "w") as z:
    for path, name, text in ((x86, "x86/tinct.dll", False), (x64, "x64/tinct.dll", False),
                             (readme, "README.txt", True), (licence, "LICENSE.txt", True)):
        data = open(path, "rb").read()
        if text:  # Windows line ends, for Notepad
            data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        info = zipfile.ZipInfo(name, date_time=when)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        z.writestr(info, data)
PY

(cd "$out" && sha256sum -- * >SHA256SUMS)
echo "== tinct $version: $out"
(cd "$out" && ls -l --time-style=+ -- * | awk '{ printf "   %10d  %s\n", $5, $NF }')
