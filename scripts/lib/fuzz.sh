# Shared by the fuzz scripts (sourced, not run). Builds the fuzz targets and runs one of them for a
# bounded time in SPROUT_FUZZ_JOBS parallel processes (libFuzzer workers on one corpus folder).
#
# A run fails (non-zero) when it saved an input (crash, leak, timeout, out of memory), when the
# fuzzer exited with an error, or when its log holds any sanitizer report: a report that did not
# stop the program saves no input, and a run that only counted inputs said "0 findings".

fuzz_build=${SPROUT_FUZZ_BUILD:-build/fuzz}
fuzz_jobs=${SPROUT_FUZZ_JOBS:-1}

# Configures the fuzz build (clang, libFuzzer, AddressSanitizer + UBSan) and builds `targets...`.
fuzz_build_targets() {
  cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSPROUT_FUZZ=ON -DSPROUT_SANITIZE=ON -DSPROUT_BUILD_TESTS=OFF -DSPROUT_BUILD_BENCH=OFF >&2
  cmake --build "$fuzz_build" --target "$@" -j 6 >&2
}

# The first line of a report (UBSan, ASan, LSan, libFuzzer's own), and any sanitizer's summary.
fuzz_report_start='runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)'
fuzz_report_summary='^SUMMARY: [A-Za-z]*Sanitizer'

# fuzz_run NAME SECONDS CORPUS [libFuzzer options...]: runs $fuzz_build/tools/fuzz/NAME on CORPUS
# (new inputs are added to it) and prints one line of figures, then any findings and reports.
fuzz_run() {
  local name=$1 seconds=$2 corpus=$3
  shift 3
  local binary findings logs
  binary=$(realpath "$fuzz_build/tools/fuzz/$name")
  findings=$(realpath -m "$fuzz_build/$name-findings")
  logs=$(realpath -m "$fuzz_build/$name-logs")
  rm -rf "$logs"
  mkdir -p "$corpus" "$findings" "$logs"
  corpus=$(realpath "$corpus")
  # Workers (not -fork): each keeps its whole log in $logs/fuzz-N.log, so a report that did not
  # stop its process is still seen; they share the corpus folder.
  local status=0 start=$SECONDS
  (cd "$logs" && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$binary" \
    -jobs="$fuzz_jobs" -workers="$fuzz_jobs" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$corpus" \
    >driver.log 2>&1) || status=$?
  local elapsed=$((SECONDS - start))
  local executions
  executions=$(cat "$logs"/fuzz-*.log 2>/dev/null |
    awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
  local found reports summaries
  mapfile -t found < <(find "$findings" -type f | sort)
  # The workers' logs only: the driver's log repeats them.
  reports=$(cat "$logs"/fuzz-*.log 2>/dev/null | grep -Ec "$fuzz_report_start" || true)
  summaries=$(cat "$logs"/fuzz-*.log 2>/dev/null | grep -Ec "$fuzz_report_summary" || true)
  echo "$name: ${elapsed}s, ${fuzz_jobs} jobs, ${executions} executions" \
    "($((executions / (elapsed > 0 ? elapsed : 1))) exec/s), corpus $(ls "$corpus" | wc -l) inputs," \
    "${#found[@]} findings, ${reports} sanitizer reports (exit ${status}; logs in ${logs})"
  for f in "${found[@]}"; do echo "  finding: $f"; done
  if ((status != 0 || ${#found[@]} > 0 || reports > 0 || summaries > 0)); then
    if ((reports > 0 || summaries > 0)); then
      grep -hE -A 8 "$fuzz_report_start|$fuzz_report_summary" "$logs"/fuzz-*.log | head -60 || true
    else
      tail -20 "$logs/driver.log"
    fi
    return 1
  fi
}
