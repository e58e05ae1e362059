#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
# One test at a time: the page tests drive a real browser engine and are timing-sensitive
# on a loaded two-core machine.
ctest --output-on-failure --timeout 1200
