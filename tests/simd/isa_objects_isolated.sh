#!/bin/sh
# Each instruction-set object file of the core may define exactly one external symbol, its entry
# point, and no weak or unique symbols: an inline function or template emitted there with wider
# instructions could be picked by the linker for baseline code and crash CPUs without them.
# Usage: isa_objects_isolated.sh NM OBJECT... (arguments may also be ;-separated lists)
nm=$1
shift
status=0
checked=0
objects=$(printf '%s\n' "$@" | tr ';' '\n')
for obj in $objects; do
  case $obj in *_sse41.cpp.o* | *_avx2.cpp.o* | *_avx512.cpp.o*) ;; *) continue ;; esac
  checked=$((checked + 1))
  defined=$("$nm" -g --defined-only "$obj" | awk '{print $2}' | sort | uniq -c | awk '{printf "%s:%s ", $2, $1}')
  if [ "$defined" != "T:1 " ]; then
    echo "$obj: external symbols by type: $defined(want exactly one T)"
    "$nm" -C -g --defined-only "$obj"
    status=1
  fi
done
[ "$checked" -gt 0 ] || { echo "no instruction-set objects given"; exit 1; }
echo "$checked instruction-set objects checked"
exit $status
