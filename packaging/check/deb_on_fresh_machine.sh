#!/usr/bin/env bash
# On a new Debian 12 root (fresh-machine --copy DIST): the .deb installed as a user installs it,
# then used through each host with no variable set, then purged.
#   packaging/check/deb_on_fresh_machine.sh in/dist
set -euo pipefail
dist=$1
deb=$(ls "$dist"/tinct_*_amd64.deb)
version=$(basename "$deb" | sed 's/^tinct_\(.*\)_amd64\.deb$/\1/')
export DEBIAN_FRONTEND=noninteractive
fail() { echo "FAILED: $*" >&2; exit 1; }
log=/tmp/apt.log
apt-get update -q >"$log" 2>&1 || { cat "$log"; fail "apt-get update"; }

echo "== apt-get install ./$deb (its dependencies and recommendations from Debian)"
apt-get install -y -q "./$deb" >"$log" 2>&1 || { tail -n 30 "$log"; fail "installing the package"; }
grep -E '^(Setting up|Unpacking) ' "$log" | wc -l | sed 's/^/   packages set up or unpacked: /'
dpkg -L tinct | sort >/tmp/tinct-files

[ "$(tinct --version)" = "tinct $version" ] || fail "tinct --version printed '$(tinct --version)'"
echo "   tinct --version: tinct $version"
# The plugin is found from /usr/bin/tinct alone: a picture graded from a built-in source.
tinct 'lavfi:testsrc2=size=96x64:duration=0.04' /tmp/graded.png 'Tinctora(hue=20, sat=1.2)' \
  || fail "tinct could not grade a picture"
[ -s /tmp/graded.png ] || fail "tinct wrote no picture"
echo "   tinct graded a picture (its plugin at /usr/lib/tinct found by itself)"
readlink -e /usr/lib/x86_64-linux-gnu/avisynth/libtinct.so >/dev/null \
  || fail "the AviSynth+ autoload entry does not lead to the plugin"
grep -q Tinctivo <<<"$(tinct --list)" || fail "tinct --list does not list Tinctivo"

echo "== the frei0r hosts, with no variable set"
apt-get install -y -q --no-install-recommends ffmpeg melt gstreamer1.0-tools gstreamer1.0-plugins-base \
  gstreamer1.0-plugins-bad >"$log" 2>&1 || { tail -n 30 "$log"; fail "installing the hosts"; }
unset FREI0R_PATH MLT_FREI0R_PLUGIN_PATH
frames() {  # frames FILTERS OUT: each frame's MD5 from ffmpeg's test source through FILTERS
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=96x64:duration=0.2 -vf "$1" -f framemd5 -y "$2.full" \
    && grep -v '^#' "$2.full" | awk -F, '{ print $NF }' >"$2"
}
frames format=rgba /tmp/plain.md5 || fail "ffmpeg without a filter"
for f in tinctora tinctessa tinctivo; do
  frames "format=rgba,frei0r=$f:0.555556|0.55" "/tmp/$f.md5" || fail "ffmpeg -vf frei0r=$f"
  [ "$(wc -l <"/tmp/$f.md5")" -eq 5 ] || fail "ffmpeg -vf frei0r=$f gave no 5 frames"
  ! cmp -s /tmp/plain.md5 "/tmp/$f.md5" || fail "ffmpeg's frei0r=$f left the frames as they were"
  grep -q "identifier: frei0r.$f" <<<"$(melt -query "filter=frei0r.$f" 2>&1)" || fail "melt does not know frei0r.$f"
  melt -silent color:red out=3 -filter "frei0r.$f" hue=0.75 -consumer "avformat:/tmp/melt-$f.nut" \
    vcodec=rawvideo pix_fmt=rgba >/tmp/melt.log 2>&1 || { cat /tmp/melt.log; fail "melt with frei0r.$f"; }
  # Red turned by 90 degrees is no longer red: the filter ran.
  ffmpeg -nostdin -v error -i "/tmp/melt-$f.nut" -frames:v 1 -f rawvideo -pix_fmt rgb24 -y /tmp/melt.rgb \
    || fail "reading melt's output"
  first=$(od -An -tu1 -N3 /tmp/melt.rgb | tr -s ' ')
  [ "$first" != " 255 0 0" ] || fail "melt's frei0r.$f left red as it was"
  gst-inspect-1.0 "frei0r-filter-$f" >/tmp/gst.log 2>&1 || { cat /tmp/gst.log; fail "GStreamer has no frei0r-filter-$f"; }
  grep -q saturation /tmp/gst.log || fail "frei0r-filter-$f has no saturation property"
  echo "   $f: ffmpeg -vf frei0r, melt (query and render), gst-inspect-1.0 frei0r-filter-$f"
done

echo "== apt-get purge tinct"
apt-get purge -y -q tinct >"$log" 2>&1 || { tail -n 20 "$log"; fail "purging"; }
left=""
while read -r path; do
  [ "$path" = "/." ] && continue
  if [ -L "$path" ] || [ -f "$path" ]; then
    left="$left $path"
  elif [ -d "$path" ] && [ -z "$(ls -A "$path")" ]; then
    left="$left $path(empty)"
  fi
done </tmp/tinct-files
[ -z "$left" ] || fail "left after purge:$left"
echo "   none of its $(wc -l </tmp/tinct-files) paths is left (folders other packages use aside)"
echo "== the Debian package passed"
