# Shared by the shell tests (sourced): skip when a tool is missing, a scratch directory removed
# at the end, and failures counted so that one run reports all of them.

# require TOOL...: ends the test as skipped (status 77) when a tool is not installed.
require() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
}

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
