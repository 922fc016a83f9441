# Shared by the shell tests (sourced): skip when a tool is missing, a scratch directory removed
# at the end, and failures counted so that one run reports all of them.

# require TOOL[=PACKAGE]...: ends the test as skipped (status 77), saying why, when a tool is not
# installed. PACKAGE is the Debian package that brings the tool, where its name is another.
require() {
    for needed in "$@"; do
        tool=${needed%%=*}
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed (Debian package ${needed#*=})"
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
