#!/bin/sh
# no_fused_multiply_add.sh LIBRARY: fails when the solver library holds a fused
# multiply-add instruction. Every kernel build must round each product before its sum,
# as the plain equations do; a contracted a * b + c rounds once, and the wide builds
# would then store other values than the baseline build. A difference in double
# precision rarely survives the rounding to float, so the comparison of stored values
# alone seldom sees it; the instructions themselves do.
set -eu
library=$1
if ! command -v objdump >/dev/null 2>&1; then
    echo "objdump is missing" >&2
    exit 1
fi
# vfmadd231pd, vfnmsub132ss, ... (FMA3) and vfmaddpd, ... (FMA4)
fused='[[:space:]]v?f(n)?m(add|sub)[0-9]*(p|s)[sd]'
listing=$(objdump -d --no-show-raw-insn "$library")
[ -n "$listing" ] || { echo "no code disassembled from $library" >&2; exit 1; }
found=$(printf '%s\n' "$listing" | grep -cE "$fused" || true)
if [ "$found" -ne 0 ]; then
    printf '%s\n' "$listing" | grep -E "$fused" | head -5 >&2
    echo "$found fused multiply-add instructions in $library" >&2
    exit 1
fi
echo "no fused multiply-add in $library"
