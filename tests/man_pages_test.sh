#!/bin/sh
# Checks the manual pages with one set of tools, so that a machine without mandoc still runs the
# groff and man checks:
#   man   groff warns about nothing, and man renders each page in full without a warning: every
#         section there and the page's footer reached, in the C locale and in UTF-8;
#   lint  mandoc's lint finds nothing.
# Usage: man_pages_test.sh man|lint PAGE...
set -u

. "$(dirname "$0")/check_helpers.sh"

check_rendering() {  # check_rendering PAGE
    name=$(basename "$1")

    groff -ww -man -z "$1" >"$work/groff" 2>&1
    [ -s "$work/groff" ] && fail "$name: groff warns" && cat "$work/groff"

    # In the C locale as well as in UTF-8: a glyph that only one of them has warns in the other.
    for locale in C C.UTF-8; do
        if ! LC_ALL=$locale MANWIDTH=80 man -l "$1" >"$work/text" 2>"$work/err"; then
            fail "$name: man -l fails in locale $locale"
        fi
        [ -s "$work/err" ] && fail "$name: man -l warns in locale $locale" && cat "$work/err"
        # A command's page says how it ends; a file format's page has no exit status.
        title=$(sed -n 's/^\.TH \([A-Z]*\) \([1-9]\) .*/\1/p' "$1")
        number=$(sed -n 's/^\.TH \([A-Z]*\) \([1-9]\) .*/\2/p' "$1")
        sections='NAME SYNOPSIS DESCRIPTION FILES SEE_ALSO'
        [ "$number" = 1 ] && sections="$sections EXIT_STATUS"
        for section in $sections; do
            section=$(echo "$section" | tr _ ' ')
            grep -q "^$section\$" "$work/text" || fail "$name: no section $section in locale $locale"
        done
        tail -n 1 "$work/text" | grep -q "$title($number)\$" ||
            fail "$name: the rendering stops before the footer in locale $locale"
    done
}

check_lint() {  # check_lint PAGE
    mandoc -T lint -W all "$1" >"$work/mandoc" 2>&1
    [ -s "$work/mandoc" ] && fail "$(basename "$1"): mandoc lint" && cat "$work/mandoc"
}

checks=$1
shift
case $checks in
man) require groff=groff-base man=man-db ;;
lint) require mandoc ;;
*)
    echo "unknown checks '$checks': man or lint"
    exit 2
    ;;
esac

for page in "$@"; do
    if [ "$checks" = man ]; then check_rendering "$page"; else check_lint "$page"; fi
done

[ "$failures" -eq 0 ] || exit 1
echo "manual pages pass the $checks checks: $*"
