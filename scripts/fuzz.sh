#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang and runs each for a bounded
# time; fails when any target finds a crash, a leak, undefined behaviour or a
# broken check.
#
# Usage: scripts/fuzz.sh [seconds per target] [target ...]
#   seconds defaults to $FUZZ_SECONDS or 60; the targets default to all four
#   (fuzz_reader fuzz_printcsv fuzz_program fuzz_longtables).
# The seed corpus is made afresh from examples/ and the golden models in
# tests/golden; what a run adds to it is kept in build-fuzz/corpus/TARGET for
# the next run.  A crashing input is written to
# build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_reader fuzz_printcsv fuzz_program fuzz_longtables)

scripts/install-deps.sh fuzz

build=build-fuzz
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_FUZZ=ON \
  -DOSTREL_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# Seeds: every CSV file of the examples and the golden models for the
# reader targets; for the whole program, each model's three files joined by
# the byte 0xFF that fuzz_program cuts at (models within its size cap).
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/csv" "$seeds/program" "$seeds/long" "$build/artifacts"
golden=tests/golden
if ! [ -d "$golden" ]; then
  echo "fuzz.sh: no seed models in $golden" >&2
  exit 1
fi
models=(examples "$golden"/*/)
n=0
for m in "${models[@]}"; do
  m=${m%/}
  [ -f "$m/techniques.csv" ] && [ -f "$m/targets.csv" ] && [ -f "$m/resources.csv" ] || continue
  n=$((n + 1))
  for f in techniques targets resources; do cp "$m/$f.csv" "$seeds/csv/$n-$f.csv"; done
  if [ "$(stat -c %s "$m/techniques.csv")" -le 4096 ]; then
    { cat "$m/techniques.csv"; printf '\377'; cat "$m/targets.csv"; printf '\377'; cat "$m/resources.csv"; } \
      >"$seeds/program/$n"
  fi
done
# A few shapes the models lack: quoting, byte 26, carriage returns, hex and
# out-of-range numbers.
printf '"a ""q"" b",x\r\n1,0x1p3\n' >"$seeds/csv/quotes"
printf 'c,a\n"r"\r\n1e999,2\032,3\n' >"$seeds/csv/stops"
printf 'c,a,b\nr,1,"unclosed\n' >"$seeds/csv/unclosed"
# Long tables, their three files joined by 0xFF as fuzz_longtables cuts them.
printf 'technique,product,uses,makes\nbakery,flour,0.8,\nbakery,bread,,1\nmill,flour,,2\nidle,bread,0,0\n\377product,target\nbread,100\n\377product,stock\nbread,0\nflour,20\n' \
  >"$seeds/long/plain"
printf '\357\273\277makes,uses,product,technique\r\n1,,"a, ""b""",t\r\n,2.5e-3,"two\nlines",t\r\n\377product,target\r\n"a, ""b""",7\r\n\377product,stock\r\n"a, ""b""",1\r\n"two\nlines",1e3\r\n' \
  >"$seeds/long/quoted"
printf 'technique,product,uses,makes\nt,x,-1,1\nt,x,1,\n\377product,target\nx,inf\n\377product,stock\nx,1\nx,2\n' \
  >"$seeds/long/invalid"

# Leaks inside the COIN-OR libraries are theirs, not ours (fuzz/lsan.supp).
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

status=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  case $t in
    fuzz_program) from=$seeds/program; maxlen=12300 ;;
    fuzz_longtables) from=$seeds/long; maxlen=8192 ;;
    *) from=$seeds/csv; maxlen=8192 ;;
  esac
  echo "== $t: ${seconds}s"
  if ! "$build/fuzz/$t" "$corpus" "$from" -max_total_time="$seconds" -max_len="$maxlen" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t-" 2>"$build/$t.log"; then
    tail -n 60 "$build/$t.log"
    echo "$t: FAILED (input in $build/artifacts/)"
    status=1
    continue
  fi
  grep -E '^(stat::number_of_executed_units|Done )' "$build/$t.log" || true
  grep -E '^#[0-9]+ +DONE' "$build/$t.log" | tail -n 1 || true
done
exit $status
