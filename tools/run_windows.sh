#!/bin/bash
# Runs a Windows program under Wine and, if it reports a crash, turns the reported stack into source lines: the
# program's own modules from its folder, Wine's from Wine's. A crash is Wine's alone when every frame of its stack is
# in one of Wine's modules, or when Wine itself died of a fault signal after the program's tests had passed, with no
# report (the program reports every fault in Windows code, so that one was in Wine's or Mesa's native code); and in
# either case only when the program reported no failed test. With BRIVVX_WINE_CRASHES set, a test adds a line to that
# file for ./dev test: "run NAME" as it starts, then, if it failed, "wine NAME" when it crashed so and "other NAME"
# otherwise. A run that is killed, as on a timeout, leaves its "run" line alone; one killed after its main returned 0
# (Wine's server does that to a process slow to end) has passed. A run that reported a failed test fails even when
# Wine hands back a status of 0.

# The build runs without Wine, and starts it only for the generators that it needs.
[[ -n ${WINEPREFIX:-} ]] || exec "$(dirname "$0")/with_wine.sh" "$0" "$@"

WINE_MODULES=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

# source_lines FILE OFFSET: the function and line at an offset from a module's start.
source_lines() {
    local base
    base=$(x86_64-w64-mingw32-objdump -p "$1" | awk '$1 == "ImageBase" { print $2 }')
    x86_64-w64-mingw32-addr2line -Cfipe "$1" "$(printf '%x' $((16#$base + 16#$2)))"
}

# test_names ARGUMENT...: the tests that a run of a test program names, one a line.
test_names() {
    local argument
    for argument; do
        [[ $argument != --gtest_filter=* ]] || echo "${argument#*=}"
    done
}

# record KIND: a line for each test of this run in the file that ./dev test reads.
record() {
    [[ -n ${BRIVVX_WINE_CRASHES:-} ]] || return 0
    test_names "${@:2}" | sed "s/^/$1 /" >>"$BRIVVX_WINE_CRASHES"
}

export BRIVVX_CRASH_REPORT=/run/crash.$$ BRIVVX_EXIT_REPORT=/run/exit.$$
rm -f "$BRIVVX_CRASH_REPORT" "$BRIVVX_EXIT_REPORT"
output=/dev/null
if [[ -n ${BRIVVX_WINE_CRASHES:-} ]]; then
    record run "$@"
    output=/run/output.$$
    wine "$@" | tee "$output"
    status=${PIPESTATUS[0]}
else
    wine "$@"
    status=$?
fi
own=1
if [[ -s $BRIVVX_CRASH_REPORT ]]; then
    own=0
    while read -r offset module || [[ -n $offset ]]; do
        file=$(dirname "$1")/$module
        if [[ $offset == more ]]; then
            # The stack went deeper than the report: what lies below is unknown.
            own=1
            echo "    ..."
        elif [[ -f $file ]]; then
            own=1
            source_lines "$file" "$offset" | sed 's/^/    /'
        elif [[ -f $WINE_MODULES/$module ]]; then
            echo "    $module+0x$offset $(source_lines "$WINE_MODULES/$module" "$offset" | head -1)"
        else
            own=1
            echo "    $module+0x$offset"
        fi
    done <"$BRIVVX_CRASH_REPORT" >&2
    ((own)) || echo "crash: inside Wine alone; every frame is in Wine's own modules" >&2
    rm -f "$BRIVVX_CRASH_REPORT"
else
    # 4 SIGILL, 5 SIGTRAP, 7 SIGBUS, 8 SIGFPE, 11 SIGSEGV: a fault. A kill or a termination came from outside, as
    # on a timeout, and an abort (134) is also the status of the program's own crash report.
    case $((status - 128)) in
        9)
            # Wine's server kills a process still there about half a second after its last thread ended, as its
            # Unix libraries finish on a loaded machine. A test program whose main had returned 0 has passed.
            if [[ $(cat "$BRIVVX_EXIT_REPORT" 2>/dev/null) == 0 ]]; then
                echo "run: the program was killed after its main returned 0, as Wine's server does to a slow end" >&2
                status=0
            elif ((status)) && grep -q '^\[  PASSED  \]' "$output" && ! grep -q '^\[  FAILED  \]' "$output"; then
                echo "run: the program ended with status $status after its tests passed, with no crash report" >&2
            fi
            ;;
        4 | 5 | 7 | 8 | 11)
            if grep -q '^\[  PASSED  \]' "$output"; then
                own=0
                echo "crash: Wine itself died of signal $((status - 128)) after the tests passed, with no report from the program" >&2
            fi
            ;;
        *)
            # Nothing else would say how such a run ended: an abort as the process exits, for one.
            if ((status)) && grep -q '^\[  PASSED  \]' "$output" && ! grep -q '^\[  FAILED  \]' "$output"; then
                echo "run: the program ended with status $status after its tests passed, with no crash report" >&2
            fi
            ;;
    esac
fi
# A test that failed before Wine crashed is the test's failure: a failed assertion or a test's summary line (the
# program's lines may end in a carriage return).
if ((!own)) && { [[ ! -f $output ]] || grep -qE $'^\\[  FAILED  \\]|: Failure\r?$' "$output"; }; then
    own=1
    [[ ! -f $output ]] || echo "crash: the program had reported a failed test before it; that failure stands" >&2
fi
# Wine now and then loses a program's exit status: a program whose summary names a failed test has failed, whatever
# status came back.
if ((status == 0)) && [[ -f $output ]] && grep -q '^\[  FAILED  \]' "$output"; then
    echo "run: the program reported a failed test but exited with status 0; the failure stands" >&2
    status=1
fi
if ((status)); then
    if ((own)); then record other "$@"; else record wine "$@"; fi
fi
rm -f "$BRIVVX_EXIT_REPORT"
[[ $output == /dev/null ]] || rm -f "$output"
exit $status
