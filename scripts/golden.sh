#!/usr/bin/env bash
# Builds the program alone with one compiler and one set of optimisation
# flags, and runs the golden models under both optimisers: the plan must come
# out byte for byte the same on every build.
#
# Usage: scripts/golden.sh [CXX] [FLAGS]
#   CXX defaults to g++, FLAGS to -O3; e.g. scripts/golden.sh clang++ "-O3 -march=native".
# Builds into build-golden-CXX-FLAGS (blanks and = as dashes).
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${1:-g++}
flags=${2:--O3}
build=build-golden-$cxx$(printf '%s' "$flags" | tr ' =' '--')
if [ "$cxx" = clang++ ]; then scripts/install-deps.sh test clang; else scripts/install-deps.sh; fi
# The flags replace the build type's own, so -O0 stays -O0.
CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="$flags" \
  -DOSTREL_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target ostrel >/dev/null
status=0
for inner in elvards ostrels; do
  echo "== golden, $cxx $flags, $inner"
  python3 tests/rungolden.py "$build/ostrel" tests/golden --optimiser "$inner" || status=1
done
exit $status
