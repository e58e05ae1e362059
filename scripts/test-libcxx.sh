#!/usr/bin/env bash
# Builds everything outside the GTK shell — the rules of src/core, the build-time
# configuration and the core's tests — with clang and libc++ (the C++ library of the
# macOS toolchain), warnings as errors, and runs those tests.
#
#   scripts/test-libcxx.sh [BUILD_DIR]     (default: build-libcxx beside build/)
#
# GoogleTest is built from Debian's sources (/usr/src/googletest) with the same
# library; the other libraries the core uses (libidn2, GLib's Unicode functions, ICU's
# character properties) are C APIs, and nlohmann-json is headers only. simdjson's
# compiled part, built with the system's library, meets the code built here only
# through its own plain structures (pointers, sizes, its arrays held by unique_ptr,
# laid out alike by both libraries); the bridge tests compare its reading with the
# reference parser's on every call they make.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-libcxx}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DQV_GTEST_SOURCE_DIR=/usr/src/googletest -DQV_BUILD_BENCH=OFF
# Only the core's targets: the shell and its tests are not built here.
cmake --build "$build" -j"$(nproc)" --target qv_core_tests url_conformance

# The test programs must really be linked with libc++: a slip to the system's library
# would pass every test and prove nothing. (ICU loads libstdc++ for its own insides;
# only its C functions are called, so no C++ object crosses between the two.)
for binary in "$build/tests/qv_core_tests" "$build/tests/tools/url_conformance"; do
  needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  if ! grep -qx 'libc++.so.1' <<<"$needed" || grep -q '^libstdc++' <<<"$needed"; then
    echo "$0: $binary is not linked with libc++ alone: $needed" >&2
    exit 1
  fi
done

cd "$build"
ctest --output-on-failure -L '^core$'
