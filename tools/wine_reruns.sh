#!/bin/bash
# wine_reruns.sh CRASHES FAILED: the failed tests that ./dev test runs once more, one a line. CRASHES is what
# tools/run_windows.sh wrote for the runs of the tests, FAILED is CTest's list of failed tests ("NUMBER:NAME" lines).
# A test qualifies when every one of its runs ended in a crash inside Wine alone: a run with a failure of the test's
# own, and a run killed before it could say, as on a timeout, count against it.
set -euo pipefail

awk '
    FNR == NR {
        kind = $1
        sub(/^[^ ]+ /, "")
        count[kind, $0]++
        next
    }
    {
        name = $0
        sub(/^[^:]*:/, "", name)
        if (count["run", name] > 0 && count["wine", name] == count["run", name] && count["other", name] == 0)
            print name
    }
' "$1" "$2"
