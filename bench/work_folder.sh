# Sourced by the end-to-end scripts: the folder they work in, WORK if given (kept afterwards),
# else a temporary one removed on exit; and `require SCRIPT TOOL...`, which stops the script,
# naming it, when a tool it runs is not installed.
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
keep=${WORK:+1}
cleanup() { [ -n "$keep" ] || rm -rf "$work"; }
trap cleanup EXIT

require() {
  local script=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$script: $tool is not installed" >&2; exit 1; }
  done
}
