#!/bin/bash
# The installer download on loopback: a 200 MiB body over HTTPS from the stand-in,
# announced (Content-Length) and of unknown length (chunked), fetched by `curl -o` (the
# floor) and by the program's own download code (qv-download-driver), with wall time
# and peak resident memory of each.
#
#   bench/download.sh [BUILD_DIR] [RUNS]
#
# Runs inside the page tests' namespace (tests/harness/in-namespace) beside the
# stand-in of tests/https/with-server.sh, so nothing leaves the machine. The driver's
# "idle" line is the same program stopped before any download (an address
# it refuses): what the download adds is its peak minus that.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-3}
driver=$build/qv-download-driver
[ -x "$driver" ] || { echo "$0: build qv-download-driver in $build first" >&2; exit 1; }

host=$(sed -n 's/^QV_SERVICE_HOST:STRING=//p' "$build/CMakeCache.txt")
if [ -z "${QV_HTTPS_FIXTURE:-}" ]; then
  token=$(sed -n 's/^QV_APP_TOKEN:STRING=//p' "$build/CMakeCache.txt")
  QV_SERVICE_HOST=$host exec /usr/bin/python3 "$here/../tests/harness/in-namespace" \
    "$here/../tests/https/with-server.sh" "$token" "$0" "$build" "$runs"
fi

size=209715200
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Best wall time and largest peak RSS (KiB) over the runs: "seconds kib".
measure() {
  local best= peak=0 t m
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null || true
    # time(1) puts a note about a failing status first; the figures are the last line.
    read -r t m < <(tail -n 1 "$work/time")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    if [ "$m" -gt "$peak" ]; then peak=$m; fi
  done
  echo "$best $peak"
}

row() {
  local label=$1 seconds=$2 kib=$3
  printf '%-34s %8s s %8.1f MiB\n' "$label" "$seconds" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
}

echo "200 MiB over HTTPS on loopback, best of $runs runs"
read -r s k < <(measure curl -sS -o "$work/curl.bin" "https://$host/corpo/$size")
row "curl -o (floor)" "$s" "$k"
read -r s k < <(measure curl -sS -o "$work/curl-chunked.bin" "https://$host/sem-tamanho/$size")
row "curl -o, chunked (floor)" "$s" "$k"
read -r s idle < <(measure "$driver" "http://$host/" x.dmg "$work/dados")
row "driver, refused before download" "$s" "$idle"
read -r s k < <(measure "$driver" "https://$host/corpo/$size" Instalador.dmg "$work/dados")
row "driver, with Content-Length" "$s" "$k"
printf '%-34s %19.1f MiB\n' "  above idle" "$(awk -v k="$k" -v i="$idle" 'BEGIN { print (k - i) / 1024 }')"
cmp -s "$work/curl.bin" "$work/dados/atualizacoes/Instalador.dmg" || { echo "$0: the driver saved other bytes than curl" >&2; exit 1; }
read -r s k < <(measure "$driver" "https://$host/sem-tamanho/$size" Instalador.dmg "$work/dados")
row "driver, chunked (size unknown)" "$s" "$k"
printf '%-34s %19.1f MiB\n' "  above idle" "$(awk -v k="$k" -v i="$idle" 'BEGIN { print (k - i) / 1024 }')"
cmp -s "$work/curl-chunked.bin" "$work/dados/atualizacoes/Instalador.dmg" || { echo "$0: the driver saved other bytes than curl (chunked)" >&2; exit 1; }
