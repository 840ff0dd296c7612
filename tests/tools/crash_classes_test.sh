#!/bin/bash
# Checks which failed test runs ./dev test gives one more run: tools/run_windows.sh over recorded crash reports, test
# output and exit statuses, played back by a stand-in for wine; and tools/wine_reruns.sh over recorded files of runs.
set -uo pipefail

TOOLS=$(cd "$(dirname "$0")/../../tools" && pwd)
source "$(dirname "$0")/check_cases.sh"

# The program's folder holds a test program and the module; any PE file lets the tool name lines in them.
mkdir -p "$WORK/bin" "$WORK/stand-in"
for file in tests.exe BrivVX16.zvd; do cp /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/kernel32.dll "$WORK/bin/$file"; done
# The stand-in for wine plays back the case in $CASE: its output, its crash report, what its main returned and its
# exit status.
cat >"$WORK/stand-in/wine" <<'TEXT'
#!/bin/bash
[[ ! -f $CASE/output ]] || cat "$CASE/output"
[[ ! -f $CASE/report ]] || cp "$CASE/report" "$BRIVVX_CRASH_REPORT"
[[ ! -f $CASE/main ]] || cp "$CASE/main" "$BRIVVX_EXIT_REPORT"
exit "$(cat "$CASE/status")"
TEXT
chmod +x "$WORK/stand-in/wine"

# A crash of Wine's command thread at a device's end, as reported.
wine_stack='15f960 wined3d.dll
15f6f9 wined3d.dll
117d18 wined3d.dll
175bc2 wined3d.dll
14818 kernel32.dll
fa1a ntdll.dll'
# The same fault reached from the module's own call on the test's thread.
module_stack='15f960 wined3d.dll
15f6f9 wined3d.dll
2a1f0 d3d11.dll
1c40 BrivVX16.zvd
3b00 tests.exe
14818 kernel32.dll'
deep_stack="$(for _ in $(seq 23); do echo '15f960 wined3d.dll'; done)
more"
started='[==========] Running 1 test from 1 test suite.
[ RUN      ] Suite.Name/Dx11'
passed="$started
[       OK ] Suite.Name/Dx11 (1724 ms)
[==========] 1 test from 1 test suite ran. (1724 ms total)
[  PASSED  ] 1 test."
assertion="$started
tests/driver/lines_test.cpp:42: Failure
Expected equality of these values:"
both='[  PASSED  ] 1 test.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Suite.Other/Dx11'

# check_run NAME STATUS KIND OUTPUT REPORT [EXIT]: KIND is what the run must add after its "run" line ("" for nothing);
# EXIT is the status that the tool must end with, STATUS unless given.
check_run() {
    local name=$1 status=$2 kind=$3 output=$4 report=$5 exit=${6:-$2} lines expected
    export CASE=$WORK/cases/$name
    mkdir -p "$CASE"
    echo "$status" >"$CASE/status"
    [[ -z $output ]] || printf '%s\n' "$output" >"$CASE/output"
    case $report in
        none) ;;
        "") : >"$CASE/report" ;;
        *) printf '%s\n' "$report" >"$CASE/report" ;;
    esac
    rm -f "$WORK/crashes"
    PATH=$WORK/stand-in:$PATH WINEPREFIX=${WINEPREFIX:-/run/wine} BRIVVX_WINE_CRASHES=$WORK/crashes \
        "$TOOLS/run_windows.sh" "$WORK/bin/tests.exe" --gtest_filter=Suite.Name/Dx11 --gtest_also_run_disabled_tests \
        >/dev/null 2>"$CASE/stderr"
    local actual=$?
    ((actual == exit)) || fail "$name: the exit status became $actual, not $exit"
    lines=$(cat "$WORK/crashes" 2>/dev/null)
    expected="run Suite.Name/Dx11${kind:+
$kind Suite.Name/Dx11}"
    [[ $lines == "$expected" ]] || fail "$name: recorded [$lines], not [$expected]; the tool said: $(cat "$CASE/stderr")"
}

check_run wine-stack-alone 134 wine "$started" "$wine_stack"
check_run wine-stack-before-the-test-began 134 wine "" "$wine_stack"
check_run module-frame-below-wine-frames 134 other "$started" "$module_stack"
check_run test-program-frame-alone 134 other "$started" "3b00 tests.exe"
check_run frame-in-a-module-of-no-known-folder 134 other "$started" "$wine_stack
200 elsewhere.dll"
check_run stack-deeper-than-the-report 134 other "$started" "$deep_stack"
check_run failed-assertion-then-wine-crash 134 other "$assertion" "$wine_stack"
check_run failed-assertion-with-carriage-returns 134 other "${assertion//$'\n'/$'\r\n'}" "$wine_stack"
check_run failed-summary-then-wine-crash 134 other "$both" "$wine_stack"
check_run report-without-frames 134 other "$started" ""
check_run segfault-after-passing 139 wine "$passed" none
check_run bus-error-after-passing 135 wine "$passed" none
check_run segfault-after-one-passed-and-one-failed 139 other "$started
$both" none
check_run segfault-during-the-test 139 other "$started" none
check_run segfault-with-no-output 139 other "" none
check_run killed-after-passing 137 other "$passed" none
# Killed once main had returned, as Wine's server kills a process slow to end: what main returned decides.
for returned in 0 1; do
    mkdir -p "$WORK/cases/killed-after-main-returned-$returned"
    echo "$returned" >"$WORK/cases/killed-after-main-returned-$returned/main"
done
check_run killed-after-main-returned-0 137 "" "$passed" none 0
check_run killed-after-main-returned-1 137 other "$both" none
check_run terminated-after-passing 143 other "$passed" none
check_run abort-after-passing 134 other "$passed" none
check_run failed-assertion 1 other "$assertion" none
check_run passed 0 "" "$passed" none
check_run failed-summary-with-status-lost 0 other "$both" none 1
check_run failed-summary 1 other "$both" none

# A run that ends badly after its tests passed, with no report, says how it ended; a run whose test failed does not.
grep -q 'status 134 after its tests passed' "$WORK/cases/abort-after-passing/stderr" ||
    fail "abort-after-passing: the tool did not say how the run ended"
for name in failed-summary failed-assertion passed; do
    ! grep -q 'after its tests passed' "$WORK/cases/$name/stderr" || fail "$name: the tool said that the tests passed"
done

# check_reruns NAME EXPECTED RUNS FAILED: the tests that wine_reruns.sh names, over a file of runs and CTest's failed list.
check_reruns() {
    local name=$1 expected=$2 actual
    printf '%s\n' "$3" >"$WORK/crashes"
    printf '%s\n' "$4" >"$WORK/failed"
    actual=$("$TOOLS/wine_reruns.sh" "$WORK/crashes" "$WORK/failed")
    [[ $actual == "$expected" ]] || fail "reruns $name: [$actual], not [$expected]"
}

check_reruns "a crash inside Wine alone" "A.B/Dx11" $'run A.B/Dx11\nwine A.B/Dx11\nrun A.C' "12:A.B/Dx11"
check_reruns "a failure of the test's own" "" $'run A.B/Dx11\nother A.B/Dx11' "12:A.B/Dx11"
check_reruns "Wine's crash, then the test's own failure on a repeat" "" \
    $'run A.B/Dx11\nwine A.B/Dx11\nrun A.B/Dx11\nother A.B/Dx11' "12:A.B/Dx11"
check_reruns "Wine's crash, then a run killed on a timeout" "" $'run A.B/Dx11\nwine A.B/Dx11\nrun A.B/Dx11' "12:A.B/Dx11"
check_reruns "a run killed on a timeout" "" "run A.B/Dx11" "12:A.B/Dx11"
check_reruns "a failed test that never ran, as when it was not found" "" "run A.C" "12:A.B/Dx11"
check_reruns "Wine's crash in a test whose name another's begins with" "A.B/Dx11_Threaded" \
    $'run A.B/Dx11\nother A.B/Dx11\nrun A.B/Dx11_Threaded\nwine A.B/Dx11_Threaded' $'12:A.B/Dx11\n13:A.B/Dx11_Threaded'
check_reruns "Wine's crash on each of several repeats" "A.B/Dx11" \
    $'run A.B/Dx11\nwine A.B/Dx11\nrun A.B/Dx11\nwine A.B/Dx11' "12:A.B/Dx11"

((failures == 0)) || exit 1
echo "all cases hold"
