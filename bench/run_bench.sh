#!/bin/bash
# The scan on a large log, timed in one run against two yardsticks on the same file: GNU grep's
# multi-keyword count over the scanner's keywords (comparable work) and `wc -l` (the floor: just
# finding the line ends). Prints the times, the ratios and the scan's peak resident memory, for
# each log profile in PROFILES (default: mixed, then transfers).
#
#   bench/run_bench.sh BUILD_DIR [MEGABYTES]
#
# BUILD_DIR is a Release build configured with -DZEBU_BENCH=ON in which `scan_only` and
# `make_log` are built. The logs are made once and kept in BENCH_DIR (default: a directory under
# /tmp) for later runs. ROUNDS (default 3) rounds are run, the contenders taking turns, and the
# best time of each is compared, so that a busy machine disturbs the ratios less.
# With CHECK=1 the script ends with status 1 when a target is missed: the scan within 1.5x of grep,
# peak memory under 16 MB.
set -euo pipefail

build_dir=$(cd "${1:?usage: run_bench.sh BUILD_DIR [MEGABYTES]}" && pwd)
megabytes=${2:-220}
rounds=${ROUNDS:-3}
source "$(dirname "$0")/common.sh"
scan_only=$(find_built scan_only)
work="$bench_dir/scan-work"

now() { date +%s%N; }
millis() { echo $(( ($2 - $1) / 1000000 )); }
best() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }

missed=0
for profile in $profiles; do
    bench_log "$profile"
    rm -rf "$work" && mkdir -p "$work"
    cat "$log" > /dev/null  # the same warm page cache for every contender
    echo "== profile $profile"
    best_wc="" best_grep="" best_scan="" peak_kb=0 lines="" matches=""
    for round in $(seq "$rounds"); do
        t0=$(now); lines=$(wc -l < "$log"); t1=$(now)
        best_wc=$(best "$best_wc" "$(millis "$t0" "$t1")")
        # grep's output goes to a file: with its output on /dev/null, GNU grep stops at the first
        # match.
        t0=$(now); grep -c -F -f "$keywords" "$log" > "$work/grep.out" || true; t1=$(now)
        matches=$(cat "$work/grep.out")
        best_grep=$(best "$best_grep" "$(millis "$t0" "$t1")")
        t0=$(now); report=$("$scan_only" "$log" "$work"); t1=$(now)
        best_scan=$(best "$best_scan" "$(millis "$t0" "$t1")")
        kb=$(sed -n 's/.*peak RSS \([0-9]*\) KB.*/\1/p' <<< "$report")
        [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
        echo "round $round: wc ${best_wc} ms, grep ${best_grep} ms, scan ${best_scan} ms (best so far)"
    done

    size=$(stat -c %s "$log")
    echo "log: $log ($((size / 1048576)) MB, $lines lines, $matches lines with a keyword)"
    printf '%-34s %8s ms\n' "wc -l" "$best_wc" "grep -c -F -f bench/keywords.txt" "$best_grep" \
        "scan (scan_only)" "$best_scan"
    echo "scan / grep:  $(ratio "$best_scan" "$best_grep")   (target: 1.5 or less)"
    echo "scan / wc -l: $(ratio "$best_scan" "$best_wc")"
    echo "scan peak resident memory: $((peak_kb / 1024)) MB ($peak_kb KB; target: under 16 MB)"
    echo
    [ "$(echo "$best_scan > 1.5 * $best_grep" | bc -l)" -eq 1 ] &&
        { echo "MISSED ($profile): scan slower than 1.5x grep"; missed=1; }
    [ "$peak_kb" -ge 16384 ] && { echo "MISSED ($profile): peak memory 16 MB or more"; missed=1; }
    rm -rf "$work"
done
if [ "${CHECK:-0}" = 1 ] && [ "$missed" = 1 ]; then exit 1; fi
exit 0
