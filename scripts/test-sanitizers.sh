#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the page tests (the real program under Xvfb against the stand-in service)
# and the rule and platform tests against that build. A report stops the program
# (abort), so the test that drove it fails and shows the report from the program's
# standard error.
#
#   scripts/test-sanitizers.sh [BUILD_DIR]     (default: build-sanitizers beside build/)
#
# Leaks are not looked for: GTK, GLib and the engine keep their one-time allocations to
# the end of the process, and the program leaves its windows to the end as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-sanitizers}
# Without the vptr check: the engine's libraries are built without RTTI, and when they
# release a shared_ptr of their own through the standard library's inline code that
# this build carries, the check cannot know their types and reports them all.
flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" -j"$(nproc)"

# The build must really carry the sanitizers: a slip would pass every test and prove nothing.
needed=$(nm -D --undefined-only "$build/quorvane-admin")
if ! grep -q '__asan_init' <<<"$needed" || ! grep -q '__ubsan_handle' <<<"$needed"; then
  echo "$0: $build/quorvane-admin is not built with both sanitizers" >&2
  exit 1
fi

# The page tests pass these on to the program (tests/harness/qvharness).
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# Left out: the splash page's test, which builds a second program of its own (without
# sanitizers) to look at what that page shows, and the packaging test, which is about
# the files a package installs, not about the program running.
ctest --output-on-failure --timeout 1200 -E '^(build\.splash_start|system\.test_splash|system\.test_packaging)$'
