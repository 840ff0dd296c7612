#!/bin/bash
# Runs a Windows program under Wine and, if it reports a crash, turns the reported stack into source lines: the
# program's own modules from its folder, Wine's from Wine's. A crash whose stack has none of the program's own modules
# is Wine's alone. With BRIVVX_WINE_CRASHES set, a test that fails adds a line to that file for ./dev test: "wine NAME"
# when it crashed so, "other NAME" otherwise.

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
wine "$@"
status=$?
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
fi
if ((status)) && [[ -n ${BRIVVX_WINE_CRASHES:-} ]]; then
    for argument in "${@:2}"; do
        [[ $argument != --gtest_filter=* ]] || echo "$( ((${own:-1})) && echo other || echo wine) ${argument#*=}"
    done >>"$BRIVVX_WINE_CRASHES"
fi
exit $status
