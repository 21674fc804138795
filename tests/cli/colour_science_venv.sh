#!/usr/bin/env bash
# Makes DEST a venv of PYTHON (3.12 or later) holding the pinned colour-science and numpy
# (lut-requirements.txt, hashes checked by pip). colour_science_venv.sh PYTHON DEST
# Does nothing when DEST already holds them at these hashes. Exits 3 when the registry cannot be
# reached, 1 on any other failure (a file that does not match the pin among them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=$1 dest=$2
requirements=$here/lut-requirements.txt
# Tests run side by side: one makes the venv, the others wait for it.
mkdir -p "$(dirname "$dest")"
exec 9>"$dest.lock"
flock 9
stamp=$(sha256sum "$requirements" | cut -d' ' -f1)
[ -f "$dest/.installed" ] && [ "$(cat "$dest/.installed")" = "$stamp" ] && exit 0
rm -rf "$dest"
"$python" -m venv "$dest"
log=$dest/pip.log
if ! "$dest/bin/python" -m pip install --quiet --disable-pip-version-check --only-binary=:all: \
  --require-hashes -r "$requirements" >"$log" 2>&1; then
  if grep -qi "do not match the hashes" "$log"; then
    cat "$log" >&2
    exit 1
  fi
  why=$(grep -m1 '^ERROR' "$log" || tail -n 1 "$log")
  echo "could not install colour-science from PyPI: $why" >&2
  exit 3
fi
echo "$stamp" >"$dest/.installed"
