#!/bin/bash
# The full run (scan, sort, report) on a large log, timed against two yardsticks on the same
# file: a keyword count with grep, and sorting the whole log with the system's sort. Also the
# peak memory of zebu itself (its sort child apart), with the system's sort and with the sort
# built into the program (no `sort` on PATH).
#
#   bench/full_run_bench.sh BUILD_DIR [MEGABYTES]
#
# BUILD_DIR is a build configured with -DZEBU_BENCH=ON in which `zebu` and `make_log` are built.
# The log is made once and kept in BENCH_DIR (default: a directory under /tmp) for later runs.
set -euo pipefail

build_dir=$(cd "${1:?usage: full_run_bench.sh BUILD_DIR [MEGABYTES]}" && pwd)
megabytes=${2:-220}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
keywords="$source_dir/bench/keywords.txt"
zebu=$(find "$build_dir" -type f -name zebu -perm -u+x | head -1)
make_log=$(find "$build_dir" -type f -name make_log -perm -u+x | head -1)
[ -x "$zebu" ] || { echo "no zebu in $build_dir" >&2; exit 1; }
[ -x "$make_log" ] || { echo "no make_log in $build_dir (configure with -DZEBU_BENCH=ON)" >&2; exit 1; }

bench_dir=${BENCH_DIR:-/tmp/zebu-bench}
mkdir -p "$bench_dir"
log="$bench_dir/bench-${megabytes}mb.log"
[ -s "$log" ] || "$make_log" "$log" "$megabytes"

# zebu's own peak memory: a preloaded library reports getrusage(RUSAGE_SELF) when the program
# ends, so the sort child's memory is not counted (RUSAGE_CHILDREN would include it).
shim="$bench_dir/self_rss.so"
if [ ! -s "$shim" ]; then
    cat > "$bench_dir/self_rss.c" <<'CEOF'
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
extern char* program_invocation_short_name;
__attribute__((destructor)) static void report_self_rss(void) {
    const char* file = getenv("ZEBU_SELF_RSS_FILE");
    if (file == NULL || strcmp(program_invocation_short_name, "zebu") != 0) return;
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    FILE* out = fopen(file, "w");
    if (out) { fprintf(out, "%ld\n", usage.ru_maxrss); fclose(out); }
}
CEOF
    cc -O2 -shared -fPIC -o "$shim" "$bench_dir/self_rss.c"
fi

work="$bench_dir/run"
rm -rf "$work" && mkdir -p "$work"
cat "$log" > /dev/null  # the same warm page cache for every contender

seconds() {  # seconds, with milliseconds, that the command takes
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l | xargs printf '%.3f'
}

grep_time=$(seconds bash -c "grep -c -F -f '$keywords' '$log' > '$work/grep.out'")
sort_time=$(seconds bash -c "LC_ALL=C sort '$log' > '$work/sorted.out'")
rm -f "$work/sorted.out"

run_zebu() {  # run_zebu PATH-value: the full run in $work, output not on a terminal
    (cd "$work" && rm -f ZEBU* && env PATH="$1" LD_PRELOAD="$shim" \
        ZEBU_SELF_RSS_FILE="$work/self_rss" "$zebu" "LOG=$log" -D > zebu.out 2> zebu.err)
}
zebu_time=$(seconds run_zebu "$PATH")
zebu_rss=$(cat "$work/self_rss")
cp "$work/ZEBURpt.Txt" "$work/report-system-sort.txt"
builtin_time=$(seconds run_zebu "")
builtin_rss=$(cat "$work/self_rss")
grep -q "Finished Output: ZEBURpt.Txt" "$work/zebu.out" || { cat "$work/zebu.err" >&2; exit 1; }
same=$(cmp -s "$work/ZEBURpt.Txt" "$work/report-system-sort.txt" && echo same || echo DIFFERENT)

lines=$(wc -l < "$log")
size=$(du -m "$log" | cut -f1)
printf 'log: %s MB, %s lines\n' "$size" "$lines"
printf 'grep -c -F -f keywords.txt : %8.3f s\n' "$grep_time"
printf 'LC_ALL=C sort of the log    : %8.3f s\n' "$sort_time"
printf 'zebu full run (system sort) : %8.3f s  %.2fx grep  %.2fx sort  peak %d KB (zebu alone)\n' \
    "$zebu_time" "$(echo "$zebu_time / $grep_time" | bc -l)" "$(echo "$zebu_time / $sort_time" | bc -l)" "$zebu_rss"
printf 'zebu full run (built-in)    : %8.3f s  %.2fx grep  %.2fx sort  peak %d KB\n' \
    "$builtin_time" "$(echo "$builtin_time / $grep_time" | bc -l)" "$(echo "$builtin_time / $sort_time" | bc -l)" "$builtin_rss"
printf 'report with either sort     : %s\n' "$same"
printf 'targets: within 3x grep, faster than the sort, under 16384 KB\n'
