#!/bin/bash
# Checks that ./dev test stops when its build fails, rather than running the programs of an earlier build and passing
# on them: a copy of dev over a toolchain stand-in whose build fails, or succeeds, and whose test run would pass.
set -uo pipefail

DEV=$(cd "$(dirname "$0")/../.." && pwd)/dev
source "$(dirname "$0")/check_cases.sh"

mkdir -p "$WORK/tools" "$WORK/build/checked"
cp "$DEV" "$WORK/dev"
touch "$WORK/build/checked/build.ninja"
# The stand-in's build answers $BUILD_STATUS; its test run says that it ran and passes.
cat >"$WORK/tools/toolchain.sh" <<'TEXT'
say() { echo "dev: $*" >&2; }
die() { say "$@"; exit 1; }
require_toolchain() { :; }
in_toolchain() { [[ $1 != ninja ]] || return "$BUILD_STATUS"; }
with_wine() { echo "ran: $*"; }
TEXT

output=$(BUILD_STATUS=1 bash "$WORK/dev" test -R Chosen 2>&1) && fail "a run whose build failed passed: $output"
[[ $output != *"ran: ctest"* ]] || fail "the tests ran after their build failed: $output"

output=$(BUILD_STATUS=0 bash "$WORK/dev" test -R Chosen 2>&1) || fail "a run whose build succeeded failed: $output"
[[ $output == *"ran: ctest"* ]] || fail "the tests did not run after their build succeeded: $output"

exit $((failures > 0))
