#!/bin/bash
# Runs a Windows program under Wine and, if it reports a crash, turns the reported stack into source lines: the
# program's own modules from its folder, Wine's from Wine's. A crash is Wine's alone when its stack has none of the
# program's own modules, or when Wine itself died of a signal after the program's tests had passed, with no report
# (the program reports every fault in Windows code, so that one was in Wine's or Mesa's native code). With
# BRIVVX_WINE_CRASHES set, a test that fails adds a line to that file for ./dev test: "wine NAME" when it crashed so,
# "other NAME" otherwise.

# The build runs without Wine, and starts it only for the generators that it needs.
[[ -n ${WINEPREFIX:-} ]] || exec "$(dirname "$0")/with_wine.sh" "$0" "$@"

WINE_MODULES=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

# source_lines FILE OFFSET: the function and line at an offset from a module's start.
source_lines() {
    local base
    base=$(x86_64-w64-mingw32-objdump -p "$1" | awk '$1 == "ImageBase" { print $2 }')
    x86_64-w64-mingw32-addr2line -Cfipe "$1" "$(printf '%x' $((16#$base + 16#$2)))"
}

export BRIVVX_CRASH_REPORT=/run/crash.$$
output=/dev/null
if [[ -n ${BRIVVX_WINE_CRASHES:-} ]]; then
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
    while read -r offset module; do
        file=$(dirname "$1")/$module
        if [[ -f $file ]]; then
            own=1
            source_lines "$file" "$offset" | sed 's/^/    /'
        elif [[ -f $WINE_MODULES/$module ]]; then
            echo "    $module+0x$offset $(source_lines "$WINE_MODULES/$module" "$offset" | head -1)"
        else
            echo "    $module+0x$offset"
        fi
    done <"$BRIVVX_CRASH_REPORT" >&2
    ((own)) || echo "crash: inside Wine alone; no frame is in the program's own modules" >&2
    rm -f "$BRIVVX_CRASH_REPORT"
elif ((status > 128 && status != 134)) && grep -q '^\[  PASSED  \]' "$output" && ! grep -q '^\[  FAILED  \]' "$output"; then
    own=0
    echo "crash: Wine itself died of signal $((status - 128)) after the tests passed, with no report from the program" >&2
fi
if ((status)) && [[ -n ${BRIVVX_WINE_CRASHES:-} ]]; then
    for argument in "${@:2}"; do
        [[ $argument != --gtest_filter=* ]] || echo "$( ((own)) && echo other || echo wine) ${argument#*=}"
    done >>"$BRIVVX_WINE_CRASHES"
fi
[[ $output == /dev/null ]] || rm -f "$output"
exit $status
