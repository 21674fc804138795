#!/usr/bin/env bash
# Fetches the pinned VapourSynth wheel from PyPI (hash checked by pip, and again here) and
# unpacks it into DEST: DEST/vapoursynth/libvapoursynth.so.4 (libvapoursynth.dll for win64) and
# DEST/vapoursynth/include/. Only the core library is used, from C; the wheel's Python module
# needs 3.12 and is not run. fetch_wheel.sh DEST [linux|win64]; linux by default.
# Does nothing when DEST already holds the unpacked wheel of this hash. Exits 3 when PyPI cannot
# be reached, 1 on any other failure (a file that does not match the pin among them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest=$1
case "${2:-linux}" in
  linux) requirements=$here/wheel-requirements.txt platform=manylinux_2_28_x86_64 what="VapourSynth wheel" ;;
  win64) requirements=$here/wheel-requirements-win64.txt platform=win_amd64 what="Windows x64 VapourSynth wheel" ;;
  *) echo "unknown platform: $2 (linux or win64)" >&2; exit 1 ;;
esac
hash=$(sed -n 's/.*--hash=sha256:\([0-9a-f]*\).*/\1/p' "$requirements")
[ -f "$dest/.unpacked" ] && [ "$(cat "$dest/.unpacked")" = "$hash" ] && exit 0
# Debian's interpreter and pip (python3-pip), whatever else is first on the PATH.
python=/usr/bin/python3
rm -rf "$dest"
mkdir -p "$dest/download"
echo "== fetching the $what (sha256 $hash)"
log=$dest/pip.log
if ! "$python" -m pip download --quiet --disable-pip-version-check --no-deps --only-binary=:all: \
  --implementation cp --python-version 3.12 --platform "$platform" \
  --require-hashes -r "$requirements" -d "$dest/download" >"$log" 2>&1; then
  # A file that is not the pinned one is never used, and is an error; a registry that cannot be
  # reached (no network, a TLS proxy this machine does not trust) only leaves these tests out.
  if grep -qi "do not match the hashes" "$log"; then
    cat "$log" >&2
    exit 1
  fi
  why=$(grep -m1 '^ERROR' "$log" || tail -n 1 "$log")
  grep -q CERTIFICATE_VERIFY_FAILED "$log" && why="$why (TLS: PyPI's certificate is not trusted on this machine)"
  echo "== could not download the $what from PyPI: $why" >&2
  exit 3
fi
wheel=$(ls "$dest"/download/vapoursynth-*.whl)
echo "$hash  $wheel" | sha256sum --check --quiet
"$python" -m zipfile -e "$wheel" "$dest"
echo "$hash" >"$dest/.unpacked"
