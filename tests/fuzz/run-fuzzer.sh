#!/bin/bash
# Drives a libFuzzer target (the level or the reader target) for CTest and for `make fuzz-long`.
#   run-fuzzer.sh replay FUZZER SEEDS REGRESSIONS
#       every seed and regression input once; any sanitizer report, leak, out-of-memory or
#       timeout (10 s: the large seeds include whole levels) fails.
#   run-fuzzer.sh run FUZZER SEEDS REGRESSIONS
#       fuzzes for FUZZ_SECONDS (60) from the small seeds and the regressions with the dictionary,
#       inputs up to 8 KiB, on FUZZ_WORKERS processes (4, or fewer cores) with seeds 1, 2, ...; fails
#       on any finding, on an input that takes more than FUZZ_TIMEOUT (2) seconds (reported as slow
#       only past that time too), and when their
#       summed rate is below FUZZ_MIN_RATE (1000) executions per second.
#   run-fuzzer.sh long FUZZER SEEDS REGRESSIONS
#       FUZZ_HOURS (4, fractions allowed) on FUZZ_JOBS processes (all cores) in fork mode, going on after findings,
#       then merges what it found back into FUZZ_CORPUS; findings (an input over FUZZ_TIMEOUT seconds
#       among them) are kept in FUZZ_WORK/artifacts.
# FUZZ_WORK names the working directory (a fresh temporary one by default); FUZZ_DICT (level.dict)
# and FUZZ_MAX_LEN (8192) set the dictionary and the longest input of the timed run.
set -euo pipefail

mode=$1
fuzzer=$2
seeds=$3
regressions=$4
here=$(cd "$(dirname "$0")" && pwd)
# The frames' and the bake's work budgets bound every input, so a slow one is a finding.
limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10)
fuzzing_limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout="${FUZZ_TIMEOUT:-2}"
                -report_slow_units="${FUZZ_TIMEOUT:-10}")
work=${FUZZ_WORK:-$(mktemp -d)}
dict=${FUZZ_DICT:-$here/level.dict}
max_len=${FUZZ_MAX_LEN:-8192}

# The replayed inputs: every regular file of both directories, in a fixed order.
inputs() {
    find "$seeds" "$regressions" -type f ! -name '*.md' 2>/dev/null | LC_ALL=C sort
}

case $mode in
replay)
    mapfile -t files < <(inputs)
    if [ "${#files[@]}" -eq 0 ]; then
        echo "no inputs in $seeds or $regressions" >&2
        exit 1
    fi
    log=$(mktemp)
    if ! "$fuzzer" "${limits[@]}" "${files[@]}" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "replay FAILED" >&2
        exit 1
    fi
    echo "replayed ${#files[@]} inputs, no reports"
    rm -f "$log"
    ;;
run)
    seconds=${FUZZ_SECONDS:-60}
    minimum=${FUZZ_MIN_RATE:-1000}
    cores=$(nproc)
    workers=${FUZZ_WORKERS:-$((cores < 4 ? cores : 4))}
    rm -rf "$work"
    mkdir -p "$work/artifacts"
    # Short allocation stacks, a small quarantine and no fill of new blocks: the same checks,
    # at a better rate.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}malloc_context_size=2:quarantine_size_mb=16:max_malloc_fill_size=0"
    pids=()
    for ((i = 1; i <= workers; i++)); do
        mkdir -p "$work/corpus-$i"
        "$fuzzer" "${fuzzing_limits[@]}" -max_total_time="$seconds" -max_len="$max_len" -seed="$i" -dict="$dict" \
            -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus-$i" "$seeds/small" \
            "$regressions" >"$work/fuzz-$i.log" 2>&1 &
        pids+=($!)
    done
    failed=0
    for ((i = 1; i <= workers; i++)); do
        wait "${pids[$((i - 1))]}" || { echo "worker $i FAILED" >&2; tail -n 60 "$work/fuzz-$i.log"; failed=1; }
    done
    total=0
    runs=0
    for ((i = 1; i <= workers; i++)); do
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/fuzz-$i.log" | tail -n 1)
        units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz-$i.log" | tail -n 1)
        grep -E '^#[0-9]+[[:space:]]+DONE' "$work/fuzz-$i.log" | tail -n 1 | sed "s/^/worker $i: /" || true
        total=$((total + ${rate:-0}))
        runs=$((runs + ${units:-0}))
    done
    echo "fuzz rate: $total exec/s over $seconds s on $workers workers ($runs executions; at least $minimum required)"
    if [ "$failed" -ne 0 ] || ls "$work/artifacts"/* >/dev/null 2>&1; then
        echo "fuzzing FAILED; findings in $work/artifacts" >&2
        exit 1
    fi
    if [ "$total" -lt "$minimum" ]; then
        echo "fuzzing FAILED: $total executions per second, fewer than $minimum" >&2
        exit 1
    fi
    ;;
long)
    hours=${FUZZ_HOURS:-4}
    jobs=${FUZZ_JOBS:-$(nproc)}
    corpus=${FUZZ_CORPUS:-$work/corpus}
    mkdir -p "$work/running" "$work/artifacts" "$corpus"
    echo "fuzzing for $hours h on $jobs processes; log in $work/fuzz-long.log"
    status=0
    "$fuzzer" "${fuzzing_limits[@]}" -max_total_time="$(awk "BEGIN { print int($hours * 3600) }")" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 \
        -ignore_ooms=1 -dict="$here/level.dict" -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
        -max_len=65536 "$work/running" "$corpus" "$seeds/small" "$seeds/large" "$regressions" \
        >"$work/fuzz-long.log" 2>&1 || status=$?
    grep -E '^#[0-9]+: cov' "$work/fuzz-long.log" | tail -n 1 || true
    mkdir -p "$work/merged"
    "$fuzzer" "${limits[@]}" -merge=1 "$work/merged" "$corpus" "$work/running" >"$work/merge.log" 2>&1
    rm -rf "$corpus" && mv "$work/merged" "$corpus"
    echo "corpus after the merge: $(find "$corpus" -type f | wc -l) inputs in $corpus"
    findings=$(find "$work/artifacts" -type f | wc -l)
    echo "findings: $findings in $work/artifacts (minimise each with -minimize_crash=1 -runs=10000, then add it to $regressions)"
    [ "$findings" -eq 0 ] && [ "$status" -eq 0 ]
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
