#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. The real service can't be
# reached from a machine without its network, so the program runs against the local
# stand-in service with a demo panel (tools/demo/demo.py); arguments go to the demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec /usr/bin/python3 "$root/tools/demo/demo.py" --binario "$root/build/quorvane-admin" "$@"
