#!/bin/bash
# The full run (scan, sort, report) on a large log, timed against two yardsticks on the same
# file: a keyword count with grep, and sorting the whole log with the system's sort. Also the
# peak memory of zebu itself (its sort children apart), with the system's sort and with the sort
# built into the program (no `sort` on PATH), the run with a period (FROM= and TO=) that holds
# every day of the log, which must give the same outputs at the speed of the plain run, and the
# run that also writes the web page and the data for scripts (HTML=, JSON=), which must give the
# same report and data file within 1.15 times the plain run's time. Runs each log profile in
# PROFILES (default: mixed, then transfers).
#
#   bench/full_run_bench.sh BUILD_DIR [MEGABYTES]
#
# REPEAT (default 3) runs of each command; the best time counts.
# BUILD_DIR is a build configured with -DZEBU_BENCH=ON in which `zebu` and `make_log` are built.
# The logs are made once and kept in BENCH_DIR (default: a directory under /tmp) for later runs.
# With CHECK=1 the script ends with status 1 when a target is missed (see the last lines it prints).
set -euo pipefail

build_dir=$(cd "${1:?usage: full_run_bench.sh BUILD_DIR [MEGABYTES]}" && pwd)
megabytes=${2:-220}
source "$(dirname "$0")/common.sh"
zebu=$(find_built zebu)

# zebu's own peak memory: a preloaded library reports getrusage(RUSAGE_SELF) when the program
# ends, so the sort children's memory is not counted (RUSAGE_CHILDREN would include it).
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
repeat=${REPEAT:-3}

# measure NAME COMMAND...: runs the command $repeat times and keeps the best wall time and the
# best CPU time (user + system, its children included) in ${NAME}_wall and ${NAME}_cpu.
measure() {
    local name=$1 best_wall="" best_cpu="" wall cpu
    shift
    for ((i = 0; i < repeat; i++)); do
        /usr/bin/time -f '%e %U %S' -o "$work/time.out" "$@"
        read -r wall user system < "$work/time.out"
        cpu=$(echo "$user + $system" | bc -l)
        if [ -z "$best_wall" ] || (($(echo "$wall < $best_wall" | bc -l))); then best_wall=$wall; fi
        if [ -z "$best_cpu" ] || (($(echo "$cpu < $best_cpu" | bc -l))); then best_cpu=$cpu; fi
    done
    printf -v "${name}_wall" '%s' "$best_wall"
    printf -v "${name}_cpu" '%s' "$best_cpu"
}

ratio() { echo "$1 / $2" | bc -l | xargs printf '%.2f'; }
# "same" when the last run's report and data file are those of the run with the system's sort.
compare_outputs() {
    if cmp -s "$work/ZEBURpt.Txt" "$work/report-system-sort.txt" &&
        cmp -s "$work/ZEBURpt.Dat" "$work/data-system-sort.dat"; then
        echo same
    else
        echo DIFFERENT
    fi
}
above() { [ "$(echo "$1 > $2" | bc -l)" -eq 1 ]; }

missed=0
for profile in $profiles; do
    bench_log "$profile"
    rm -rf "$work" && mkdir -p "$work"
    cat "$log" > /dev/null  # the same warm page cache for every contender

    measure grep bash -c "grep -c -F -f '$keywords' '$log' > '$work/grep.out'"
    measure sort bash -c "LC_ALL=C sort '$log' > '$work/sorted.out'"
    rm -f "$work/sorted.out"

    # The full run in $work with the given PATH, output not on a terminal.
    cat > "$work/run_zebu.sh" <<SEOF
#!/bin/bash
cd "$work" && rm -f ZEBU* page.html data.json
exec env PATH="\$1" LD_PRELOAD="$shim" ZEBU_SELF_RSS_FILE="$work/self_rss" \\
    "$zebu" "LOG=$log" -D "\${@:2}" > zebu.out 2> zebu.err
SEOF
    chmod +x "$work/run_zebu.sh"
    measure zebu "$work/run_zebu.sh" "$PATH"
    zebu_rss=$(cat "$work/self_rss")
    grep -q "Finished Output: ZEBURpt.Txt" "$work/zebu.out" || { cat "$work/zebu.err" >&2; exit 1; }
    cp "$work/ZEBURpt.Txt" "$work/report-system-sort.txt"
    cp "$work/ZEBURpt.Dat" "$work/data-system-sort.dat"
    measure builtin "$work/run_zebu.sh" ""
    builtin_rss=$(cat "$work/self_rss")
    grep -q "Finished Output: ZEBURpt.Txt" "$work/zebu.out" || { cat "$work/zebu.err" >&2; exit 1; }
    same=$(compare_outputs)
    measure period "$work/run_zebu.sh" "$PATH" FROM=1980-01-01 TO=2079-12-31
    period_rss=$(cat "$work/self_rss")
    grep -q "Finished Output: ZEBURpt.Txt" "$work/zebu.out" || { cat "$work/zebu.err" >&2; exit 1; }
    period_same=$(compare_outputs)
    measure web "$work/run_zebu.sh" "$PATH" HTML=page.html JSON=data.json
    web_rss=$(cat "$work/self_rss")
    grep -q "Finished Output: ZEBURpt.Txt" "$work/zebu.out" || { cat "$work/zebu.err" >&2; exit 1; }
    web_same=$(compare_outputs)
    page_mb=$(du -m "$work/page.html" | cut -f1)
    data_mb=$(du -m "$work/data.json" | cut -f1)
    report_lines=$(wc -l < "$work/ZEBURpt.Txt")

    lines=$(wc -l < "$log")
    size=$(du -m "$log" | cut -f1)
    printf '== profile %s: log %s MB, %s lines; report %s lines\n' "$profile" "$size" "$lines" \
        "$report_lines"
    printf '%-30s %8s %8s   %s\n' "" "wall s" "cpu s" "ratios (wall; cpu)"
    printf '%-30s %8.3f %8.3f\n' "grep -c -F -f keywords.txt" "$grep_wall" "$grep_cpu"
    printf '%-30s %8.3f %8.3f\n' "LC_ALL=C sort of the log" "$sort_wall" "$sort_cpu"
    printf '%-30s %8.3f %8.3f   %sx grep, %sx sort; %sx grep, %sx sort; peak %d KB (zebu alone)\n' \
        "zebu full run, system sort" "$zebu_wall" "$zebu_cpu" \
        "$(ratio "$zebu_wall" "$grep_wall")" "$(ratio "$zebu_wall" "$sort_wall")" \
        "$(ratio "$zebu_cpu" "$grep_cpu")" "$(ratio "$zebu_cpu" "$sort_cpu")" "$zebu_rss"
    printf '%-30s %8.3f %8.3f   %sx grep, %sx sort; %sx grep, %sx sort; peak %d KB\n' \
        "zebu full run, built-in sort" "$builtin_wall" "$builtin_cpu" \
        "$(ratio "$builtin_wall" "$grep_wall")" "$(ratio "$builtin_wall" "$sort_wall")" \
        "$(ratio "$builtin_cpu" "$grep_cpu")" "$(ratio "$builtin_cpu" "$sort_cpu")" "$builtin_rss"
    printf '%-30s %8.3f %8.3f   %sx the plain run; %sx; peak %d KB\n' \
        "zebu full run, every day" "$period_wall" "$period_cpu" \
        "$(ratio "$period_wall" "$zebu_wall")" "$(ratio "$period_cpu" "$zebu_cpu")" "$period_rss"
    printf '%-30s %8.3f %8.3f   %sx the plain run; %sx; peak %d KB; page %s MB, data %s MB\n' \
        "zebu with HTML= and JSON=" "$web_wall" "$web_cpu" "$(ratio "$web_wall" "$zebu_wall")" \
        "$(ratio "$web_cpu" "$zebu_cpu")" "$web_rss" "$page_mb" "$data_mb"
    printf 'report and data file with either sort: %s; with the period: %s; with the page and the data: %s; best of %d runs each\n\n' \
        "$same" "$period_same" "$web_same" "$repeat"

    [ "$same" = same ] || { echo "MISSED ($profile): the two sorts give different outputs"; missed=1; }
    [ "$period_same" = same ] ||
        { echo "MISSED ($profile): the period of every day gives other outputs"; missed=1; }
    above "$period_wall" "1.2 * $zebu_wall" &&
        { echo "MISSED ($profile): the period run slower than 1.2x the plain run"; missed=1; }
    [ "$web_same" = same ] ||
        { echo "MISSED ($profile): the report or data file differs with HTML= and JSON="; missed=1; }
    above "$web_wall" "1.15 * $zebu_wall" &&
        { echo "MISSED ($profile): the run with HTML= and JSON= slower than 1.15x"; missed=1; }
    # The plain runs within 3x grep; the run that also writes the page and the data within 1.15
    # times that.
    for run in zebu builtin web; do
        grep_limit=3
        [ "$run" = web ] && grep_limit=3.45
        wall_name="${run}_wall" rss_name="${run}_rss"
        above "${!wall_name}" "$grep_limit * $grep_wall" &&
            { echo "MISSED ($profile, $run): full run slower than ${grep_limit}x grep"; missed=1; }
        [ "${!rss_name}" -ge 16384 ] &&
            { echo "MISSED ($profile, $run): peak memory 16 MB or more"; missed=1; }
    done
done
rm -rf "$work"
printf 'targets: within 3x grep with either sort, the same outputs, zebu alone under 16384 KB,\n'
printf '         the period of every day within 1.2x the plain run with the same outputs, the page\n'
printf '         and the data within 1.15x the plain run with the same report and data file\n'
if [ "${CHECK:-0}" = 1 ] && [ "$missed" = 1 ]; then exit 1; fi
exit 0
