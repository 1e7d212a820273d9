# Shared by the fuzz scripts (sourced, not run). Builds the fuzz targets and runs one of them for a
# bounded time in SPROUT_FUZZ_JOBS parallel processes (libFuzzer's -fork, one shared corpus).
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

fuzz_report_pattern='runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|SUMMARY: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)'

# fuzz_run NAME SECONDS CORPUS [libFuzzer options...]: runs $fuzz_build/tools/fuzz/NAME on CORPUS
# (new inputs are added to it) and prints one line of figures, then any findings and reports.
fuzz_run() {
  local name=$1 seconds=$2 corpus=$3
  shift 3
  local findings=$fuzz_build/$name-findings log=$fuzz_build/$name.log
  mkdir -p "$corpus" "$findings"
  local status=0 start=$SECONDS
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$fuzz_build/tools/fuzz/$name" -fork="$fuzz_jobs" -max_total_time="$seconds" \
    -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/" "$@" \
    "$corpus" >"$log" 2>&1 || status=$?
  local elapsed=$((SECONDS - start))
  # The fork driver's progress lines start with the executions of all processes ("#N: cov: ...").
  local executions
  executions=$(grep -Eo '^#[0-9]+: cov:' "$log" | tail -1 | grep -Eo '[0-9]+' || true)
  executions=${executions:-0}
  local found reports
  mapfile -t found < <(find "$findings" -type f | sort)
  reports=$(grep -Ec "$fuzz_report_pattern" "$log" || true)
  echo "$name: ${elapsed}s, ${fuzz_jobs} jobs, ${executions} executions" \
    "($((executions / (elapsed > 0 ? elapsed : 1))) exec/s), corpus $(ls "$corpus" | wc -l) inputs," \
    "${#found[@]} findings, ${reports} sanitizer report lines (exit ${status}; log ${log})"
  for f in "${found[@]}"; do echo "  finding: $f"; done
  if ((status != 0 || ${#found[@]} > 0 || reports > 0)); then
    grep -E -A 12 "$fuzz_report_pattern" "$log" | head -60 || true
    return 1
  fi
}
