#!/bin/bash
# The benchmark entry point: the program against the bare WebKitGTK window (the
# floor), chromium --app and GNOME Web's application mode, plus the bridge, print and
# download figures next to their floors, as one markdown table on standard output.
#
#   bench/run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/ beside the sources (the README's set-up); the targets
# the benchmark needs are built there first, and its Debian package made with cpack.
# RUNS (default 5) is how many counted runs each figure has. Everything runs on
# loopback inside the page tests' namespace; how each figure is taken is described at
# the top of bench/compare.py. Takes about 10 minutes on two busy cores.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/.." && pwd)
build=${1:-$source/build}
runs=${2:-5}

for tool in cmake cpack strip dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done
# The other contenders: without them the table says they were not measured.
for tool in chromium epiphany certutil; do
  command -v "$tool" >/dev/null ||
    echo "$0: $tool is missing (apt-get install chromium epiphany-browser libnss3-tools)" >&2
done
[ -f "$build/CMakeCache.txt" ] || cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build" -j2 --target quorvane-admin bare-webview bare-bridge qv-download-driver >&2
(cd "$build" && cpack -G DEB >/dev/null)

exec /usr/bin/python3 "$here/compare.py" "$build" "$runs"
