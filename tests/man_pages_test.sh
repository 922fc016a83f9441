#!/bin/sh
# Lints the manual pages with groff and mandoc and checks that man renders each in full: no
# warning from any of them, every section there, and the page's footer reached.
# Usage: man_pages_test.sh PAGE...
set -u

. "$(dirname "$0")/check_helpers.sh"
require groff mandoc man  # packages groff-base, mandoc, man-db

for page in "$@"; do
    name=$(basename "$page")

    groff -ww -man -z "$page" >"$work/groff" 2>&1
    [ -s "$work/groff" ] && fail "$name: groff warns" && cat "$work/groff"

    mandoc -T lint -W all "$page" >"$work/mandoc" 2>&1
    [ -s "$work/mandoc" ] && fail "$name: mandoc lint" && cat "$work/mandoc"

    # In the C locale as well as in UTF-8: a glyph that only one of them has warns in the other.
    for locale in C C.UTF-8; do
        if ! LC_ALL=$locale MANWIDTH=80 man -l "$page" >"$work/text" 2>"$work/err"; then
            fail "$name: man -l fails in locale $locale"
        fi
        [ -s "$work/err" ] && fail "$name: man -l warns in locale $locale" && cat "$work/err"
        for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" "SEE ALSO"; do
            grep -q "^$section\$" "$work/text" || fail "$name: no section $section in locale $locale"
        done
        title=$(sed -n 's/^\.TH \([A-Z]*\) 1 .*/\1/p' "$page")
        tail -n 1 "$work/text" | grep -q "$title(1)\$" ||
            fail "$name: the rendering stops before the footer in locale $locale"
    done
done

[ "$failures" -eq 0 ] || exit 1
echo "manual pages clean: $*"
