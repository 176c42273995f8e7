#!/usr/bin/env bash
# Installs the Debian packages that a build needs, only those that are
# missing; when nothing is missing it changes nothing and needs no root.
#
# Usage: scripts/install-deps.sh [what ...]
#   test   (the default) the program and its tests: cmake, g++, make,
#          python3, GoogleTest, nm, pkg-config, the Clp library (for
#          --optimiser=simplex), clp and glpsol (the tests check the
#          optimiser against both)
#   clang  clang++ for the clang build of the same
#   fuzz   clang and libFuzzer's runtime, for scripts/fuzz.sh
#   bench  Google Benchmark, for -DOSTREL_BENCH=ON
# Any other word is taken as the name of a Debian package to have.
set -euo pipefail

missing=()
# need PACKAGE TEST...: PACKAGE is missing unless the command TEST succeeds.
need() {
  local package=$1
  shift
  "$@" >/dev/null 2>&1 || missing+=("$package")
}
have_file() { compgen -G "$1" >/dev/null; }
have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

[ $# -eq 0 ] && set -- test
for what in "$@"; do
  case $what in
    test)
      need cmake command -v cmake
      need g++ command -v g++
      need make command -v make
      need python3 command -v python3
      need libgtest-dev have_file "/usr/include/gtest/gtest.h"
      need binutils command -v nm
      need pkg-config command -v pkg-config
      need coinor-libclp-dev have_file "/usr/include/coin/ClpSimplex.hpp"
      need coinor-clp command -v clp
      need glpk-utils command -v glpsol
      ;;
    clang)
      need clang command -v clang++
      ;;
    fuzz)
      need clang command -v clang++
      need libclang-rt-14-dev have_file "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
      ;;
    bench)
      need libbenchmark-dev have_file "/usr/include/benchmark/benchmark.h"
      ;;
    *)
      need "$what" have_package "$what"
      ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Each package once, in the order first asked for.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
echo "installing: ${missing[*]}"
if ! command -v apt-get >/dev/null; then
  echo "no apt-get here: install these by hand" >&2
  exit 1
fi
SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq "${missing[@]}"
