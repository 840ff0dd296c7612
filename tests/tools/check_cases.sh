# What the tool scripts' checks share: a scratch folder that goes when the check ends, and a count of the cases that
# failed, each named as it fails. Sourced, not run.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
