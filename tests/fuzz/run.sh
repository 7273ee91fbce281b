#!/usr/bin/env bash
# Runs the fuzz targets of a fuzzing build (see `make fuzz`).
#   tests/fuzz/run.sh [BUILD_DIR] [TARGET...]   fuzz each target for FUZZ_SECONDS, FUZZ_JOBS at once
#   tests/fuzz/run.sh merge [BUILD_DIR]         fold new findings into the kept corpus, minimized
# New inputs go to BUILD_DIR/corpus/<name>, crashes and slow inputs to BUILD_DIR/artifacts,
# each target's log to BUILD_DIR/logs/<name>.log. The exit status is non-zero when any target
# found something.
set -uo pipefail
cd "$(dirname "$0")/../.."
KEPT=tests/fuzz/corpus

mode=run
if [ "${1:-}" = merge ]; then
  mode=merge
  shift
fi
BUILD=${1:-build-fuzz}
shift || true
SECONDS_EACH=${FUZZ_SECONDS:-600}
JOBS=${FUZZ_JOBS:-1}
# One input slower than a second under ASan is kept as a slow-unit-* artifact; one slower than
# FUZZ_TIMEOUT stops the target. Both clocks are wall time, so a starved process (a loaded
# machine, nice 19) reports inputs that run in milliseconds alone: re-run an artifact on its
# own (build-fuzz/fuzz/fuzz_<name> -timeout=1 <file>) before calling it slow.
TIMEOUT=${FUZZ_TIMEOUT:-5}
MAX_LEN=${FUZZ_MAX_LEN:-65536}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$BUILD"/fuzz/fuzz_*; do
    [ -x "$bin" ] && targets+=("$(basename "$bin" | sed 's/^fuzz_//')")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets in $BUILD/fuzz" >&2; exit 2; }
mkdir -p "$BUILD/corpus" "$BUILD/artifacts" "$BUILD/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

if [ "$mode" = merge ]; then
  for t in "${targets[@]}"; do
    mkdir -p "$KEPT/$t" "$BUILD/corpus/$t"
    # Only inputs that add coverage to the kept corpus are copied into it.
    "$BUILD/fuzz/fuzz_$t" -merge=1 -timeout="$TIMEOUT" -max_len="$MAX_LEN" "$KEPT/$t" "$BUILD/corpus/$t" \
      >"$BUILD/logs/$t.merge.log" 2>&1 || echo "fuzz: merge of $t failed, see $BUILD/logs/$t.merge.log" >&2
  done
  du -sh "$KEPT"
  exit 0
fi

one() {
  local t=$1
  mkdir -p "$BUILD/corpus/$t" "$KEPT/$t"
  local dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
  "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT" -report_slow_units=1 -max_len="$MAX_LEN" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t-" "${dict[@]}" \
    "$BUILD/corpus/$t" "$KEPT/$t" >"$BUILD/logs/$t.log" 2>&1
  local status=$?
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/logs/$t.log" | grep -o '[0-9]*$')
  echo "fuzz: $t: exit $status, ${execs:-?} executions, log $BUILD/logs/$t.log"
  return $status
}
export -f one
export BUILD KEPT SECONDS_EACH TIMEOUT MAX_LEN
printf '%s\n' "${targets[@]}" | xargs -P "$JOBS" -I{} bash -c 'one {}'
status=$?
ls "$BUILD"/artifacts/ 2>/dev/null | sed 's/^/fuzz: finding: /'
exit $status
