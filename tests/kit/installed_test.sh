#!/usr/bin/env bash
# The kit as `cmake --install` lays it out, used as docs/kit.md tells: the tutorial's
# test built with nothing but pkg-config and cc, then with CMake's find_package(qordd),
# each run. A sanitizer build's kit needs its runtime in the program too: FLAGS (the
# build's -fsanitize=..., or nothing) go to the compiler.
# Usage: installed_test.sh BUILD_DIR TUTORIAL_C KIT_MD [FLAGS]
set -euo pipefail
build=$1 tutorial=$2 doc=$3 flags=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --component dev --prefix "$work/prefix" >/dev/null
lib=$(dirname "$(find "$work/prefix" -name qordd-kit.pc)")/..

mkdir "$work/pc"
cp "$tutorial" "$work/pc/probe_test.c"
(
  cd "$work/pc"
  export PKG_CONFIG_PATH=$lib/pkgconfig
  # shellcheck disable=SC2086 # the flags are words, and pkg-config's too
  cc $flags -std=c99 -o probe_test probe_test.c $(pkg-config --cflags --libs qordd-kit) -Wl,-rpath,"$lib"
  ./probe_test >/dev/null
)
echo "installed: pkg-config and cc built the tutorial's test, and it passed"

# The CMakeLists.txt of the tutorial, as it stands in docs/kit.md.
mkdir "$work/cmake"
cp "$tutorial" "$work/cmake/probe_test.c"
awk '/^```cmake$/ { take = 1; next } /^```$/ { take = 0 } take' "$doc" >"$work/cmake/CMakeLists.txt"
grep -q 'find_package(qordd REQUIRED)' "$work/cmake/CMakeLists.txt"
cmake -S "$work/cmake" -B "$work/cmake/build" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_RPATH="$lib" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/cmake/build" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
ctest --test-dir "$work/cmake/build" --output-on-failure >"$work/ctest.log" || { cat "$work/ctest.log"; exit 1; }
echo "installed: find_package(qordd) built the tutorial's test, and CTest passed it"
