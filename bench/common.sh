# Shared by the benchmark scripts (sourced): the programs of a build and the large logs, made once.
# Expects build_dir and megabytes to be set. PROFILES (default "mixed transfers") names the log
# profiles of make_log to run: "mixed" moves mostly mail and gives a small report, "transfers"
# moves many ordinary files and gives a report of about a quarter of the log.

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
keywords="$source_dir/bench/keywords.txt"
bench_dir=${BENCH_DIR:-/tmp/zebu-bench}
profiles=${PROFILES:-mixed transfers}
mkdir -p "$bench_dir"

# The executable NAME built in build_dir; the script ends when there is none.
find_built() {
    local path
    path=$(find "$build_dir" -type f -name "$1" -perm -u+x | head -1)
    [ -x "$path" ] || { echo "no $1 in $build_dir (configure with -DZEBU_BENCH=ON)" >&2; exit 1; }
    echo "$path"
}

# bench_log PROFILE: sets `log` to the log of `megabytes` MB of that profile, made by make_log the
# first time.
bench_log() {
    log="$bench_dir/bench-${megabytes}mb-$1.log"
    if [ ! -s "$log" ]; then
        local make_log
        make_log=$(find_built make_log)
        "$make_log" "$log" "$megabytes" 1 "$1"
    fi
}
