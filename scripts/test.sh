#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; then builds the
# core and its tests with clang and libc++ and runs those (scripts/test-libcxx.sh), and
# the program with AddressSanitizer and UndefinedBehaviorSanitizer and runs the page
# tests against it (scripts/test-sanitizers.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
# One test at a time: the page tests drive a real browser engine and are timing-sensitive
# on a loaded two-core machine.
ctest --output-on-failure --timeout 1200
"$root/scripts/test-libcxx.sh"
"$root/scripts/test-sanitizers.sh"
