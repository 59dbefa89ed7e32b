#!/usr/bin/env bash
# Runs the test suite round after round while a CPU hog keeps every core
# busy, as a loaded CI machine would: the suite must pass all the same.
#   tools/stress_suite.sh [--rounds N] [--cores LIST] [--build DIR] [--no-hog] [-- CTEST ARGS]
#     --rounds N    rounds of the whole suite (default 10); stops at the first failing one
#                   unless --keep-going
#     --cores LIST  runs ctest under taskset -c LIST (e.g. 0,1 for a 2-core machine);
#                   the hog then occupies those cores, and ctest -j is their count
#     --build DIR   the build folder (default build/; build-asan/ for the sanitizer build)
#     --no-hog      the rounds without load, for comparison
# The hog is stress-ng --cpu when installed, otherwise one busy shell loop per
# core; it always ends with this script. Prints each round's time and result,
# and the failing tests' names; the ctest logs stay in DIR/stress-logs/.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=10
cores=""
build="$root/build"
hog=1
keep_going=0
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --no-hog) hog=0; shift ;;
    --keep-going) keep_going=1; shift ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

if [ -n "$cores" ]; then
  jobs=$(taskset -c "$cores" nproc)
  run=(taskset -c "$cores")
else
  jobs=$(nproc)
  run=()
fi

hog_pids=()
suite_pid=""
stop_hog() {
  local p
  for p in "${hog_pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${hog_pids[@]}"; do wait "$p" 2>/dev/null; done
  hog_pids=()
}
# A round in flight goes with the script: ctest and its tests run in a
# process group of their own.
stop_suite() {
  [ -n "$suite_pid" ] && kill -TERM -- "-$suite_pid" 2>/dev/null
  suite_pid=""
}
trap 'stop_suite; stop_hog' EXIT
trap 'exit 130' INT TERM
if [ "$hog" = 1 ]; then
  if command -v stress-ng >/dev/null; then
    "${run[@]}" stress-ng --cpu "$jobs" --quiet &
    hog_pids+=($!)
  else
    for _ in $(seq 1 "$jobs"); do
      "${run[@]}" sh -c 'while :; do :; done' &
      hog_pids+=($!)
    done
  fi
  echo "hog: ${#hog_pids[@]} process(es) on ${cores:-every core} ($jobs cores)"
fi

logs="$build/stress-logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen
passed=0
failed=0
for round in $(seq 1 "$rounds"); do
  log="$logs/round-$round.log"
  start=$(date +%s)
  (cd "$build" && exec setsid "${run[@]}" ctest -j"$jobs" --output-on-failure "${ctest_args[@]}") >"$log" 2>&1 &
  suite_pid=$!
  wait "$suite_pid"
  rc=$?
  suite_pid=""
  took=$(( $(date +%s) - start ))
  summary=$(grep -E 'tests passed|tests failed' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    passed=$((passed + 1))
    echo "round $round: passed in ${took} s ($summary)"
  else
    failed=$((failed + 1))
    echo "round $round: FAILED in ${took} s ($summary)"
    sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
    [ "$keep_going" = 1 ] || break
  fi
done
echo "stress: $passed passed, $failed failed"
[ $failed -eq 0 ]
