#!/usr/bin/env bash
# Runs each fuzzer for a bounded time from the seed corpus.
#   tests/fuzz/run.sh <build dir> [seconds per fuzzer]
# New inputs go to a scratch corpus, never into the seeds; a crashing input is
# kept in <build dir>/fuzz-artifacts and fails the run.
set -euo pipefail

build_dir=${1:?usage: run.sh <build dir> [seconds per fuzzer]}
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"

status=0
for name in snapshot appcast; do
    fuzzer="$build_dir/bin/fuzz_$name"
    scratch=$(mktemp -d)
    echo "fuzz_$name: ${seconds}s"
    if ! ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$scratch" "$here/corpus/$name"; then
        echo "fuzz_$name found a failing input; see $artifacts" >&2
        status=1
    fi
    rm -rf "$scratch"
done
exit $status
