#!/bin/bash
# The benchmark entry point: the program against the bare WebKitGTK window (the
# floor), chromium --app and GNOME Web's application mode, plus the bridge, print and
# download figures next to their floors, as one markdown table on standard output;
# then a working day on a heavy panel for each of them (bench/workday.py), as a
# second table.
#
#   bench/run.sh [BUILD_DIR] [RUNS] [DAY_MINUTES]
#
# BUILD_DIR defaults to build/ beside the sources (the README's set-up); the targets
# the benchmark needs are built there first, and its Debian package made with cpack.
# RUNS (default 5) is how many counted runs each figure has. DAY_MINUTES (default 10)
# is the length of the working day; 0 leaves the day out. Everything runs on loopback
# inside the page tests' namespace; how each figure is taken is described at the top
# of bench/compare.py and bench/workday.py. Takes about 10 minutes on two busy cores,
# and the working day a little over four times its length (four contenders, one after
# the other).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/.." && pwd)
build=${1:-$source/build}
runs=${2:-5}
day=${3:-10}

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

/usr/bin/python3 "$here/compare.py" "$build" "$runs"
if [ "$day" != 0 ]; then
  echo
  /usr/bin/python3 "$here/workday.py" "$build" --minutes "$day"
fi
