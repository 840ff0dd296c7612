#!/bin/bash
# Checks the step of a run of every test that fails on a stored program that no test took, over a small store and the
# marks that a run leaves.
set -uo pipefail

CHECK=$(cd "$(dirname "$0")/../../cmake" && pwd)/check_program_uses.cmake
source "$(dirname "$0")/check_cases.sh"

mkdir -p "$WORK/store" "$WORK/uses"
for digest in 0123456789abcdef fedcba9876543210 00000000000000aa; do printf 'DXBC' >"$WORK/store/$digest.dxbc"; done
touch "$WORK/uses/0123456789abcdef" "$WORK/uses/fedcba9876543210"
# A mark of a program that is no longer stored, as after a removal, counts for nothing.
touch "$WORK/uses/1111111111111111"

check() { cmake -D USES="$WORK/uses" -D STORE="$WORK/store" -P "$CHECK" 2>&1; }

output=$(check) && fail "a program that no test took passed the check"
[[ $output == *00000000000000aa.dxbc* ]] || fail "the check did not name the program that no test took: $output"
[[ $output != *0123456789abcdef* && $output != *1111111111111111* ]] ||
    fail "the check named a program that a test took, or one that is not stored: $output"

touch "$WORK/uses/00000000000000aa"
output=$(check) || fail "a store whose every program a test took failed the check: $output"

rm -rf "$WORK/uses"
output=$(check) && fail "a run that took nothing passed the check"

exit $((failures > 0))
