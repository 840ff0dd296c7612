#!/bin/bash
# Runs a Windows program under Wine and, if it reports a crash, turns the reported stack into source lines.

# The build runs without Wine, and starts it only for the generators that it needs.
[[ -n ${WINEPREFIX:-} ]] || exec "$(dirname "$0")/with_wine.sh" "$0" "$@"

export BRIVVX_CRASH_REPORT=/run/crash.$$
wine "$@"
status=$?
if [[ -s $BRIVVX_CRASH_REPORT ]]; then
    while read -r offset module; do
        file=$(dirname "$1")/$module
        if [[ -f $file ]]; then
            base=$(x86_64-w64-mingw32-objdump -p "$file" | awk '$1 == "ImageBase" { print $2 }')
            x86_64-w64-mingw32-addr2line -Cfipe "$file" "$(printf '%x' $((16#$base + 16#$offset)))" | sed 's/^/    /'
        else
            echo "    $module+0x$offset"
        fi
    done <"$BRIVVX_CRASH_REPORT" >&2
    rm -f "$BRIVVX_CRASH_REPORT"
fi
exit $status
