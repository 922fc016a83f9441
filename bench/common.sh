# Shared by the benchmark scripts (sourced): the programs of a build and the large log, made once.
# Expects build_dir and megabytes to be set.

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
keywords="$source_dir/bench/keywords.txt"
bench_dir=${BENCH_DIR:-/tmp/zebu-bench}
mkdir -p "$bench_dir"

# The executable NAME built in build_dir; the script ends when there is none.
find_built() {
    local path
    path=$(find "$build_dir" -type f -name "$1" -perm -u+x | head -1)
    [ -x "$path" ] || { echo "no $1 in $build_dir (configure with -DZEBU_BENCH=ON)" >&2; exit 1; }
    echo "$path"
}

# The log of `megabytes` MB, made by make_log the first time.
log="$bench_dir/bench-${megabytes}mb.log"
if [ ! -s "$log" ]; then
    make_log=$(find_built make_log)
    "$make_log" "$log" "$megabytes"
fi
