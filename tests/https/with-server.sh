#!/bin/bash
# Runs a command beside the stand-in service (qvharness.standin) with its transfer paths
# for installer downloads, inside tests/harness/in-namespace, where the test host names
# lead to 127.0.0.1 and the namespace's test CA is trusted:
#
#   in-namespace tests/https/with-server.sh APP_TOKEN COMMAND [ARG...]
#
# Port 443 serves with the namespace's own certificate; port 8443 with one from a CA
# nobody trusts; port 80 the same paths in plain http; port 8444 accepts connections
# and stays silent; /arquivos/<name> serves the files the command writes into
# QV_HTTPS_FILES. The command sees QV_HTTPS_FIXTURE=1, QV_HTTPS_UNTRUSTED_PORT,
# QV_HTTPS_PLAIN_PORT, QV_HTTPS_SILENT_PORT and QV_HTTPS_FILES.
set -euo pipefail

if [ -z "${QV_NS_DIR:-}" ] || [ "$#" -lt 2 ]; then
  echo "usage: tests/harness/in-namespace $0 APP_TOKEN COMMAND [ARG...]" >&2
  exit 2
fi
token=$1
shift
host=${QV_SERVICE_HOST:-quorvane.com.br}
work=$(mktemp -d "$QV_NS_DIR/https.XXXXXX")

# A CA that the namespace does not trust, and a leaf of it for the service host.
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -days 2 -subj "/CN=Quorvane CA estranha" \
  -keyout "$work/estranha-ca.key" -out "$work/estranha-ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req "${ec[@]}" -subj "/CN=$host" -keyout "$work/estranha.key" -out "$work/estranha.csr" 2>/dev/null
printf 'subjectAltName=DNS:%s,DNS:*.%s\nextendedKeyUsage=serverAuth\n' "$host" "$host" >"$work/estranha.ext"
openssl x509 -req -in "$work/estranha.csr" -CA "$work/estranha-ca.pem" -CAkey "$work/estranha-ca.key" \
  -CAcreateserial -days 2 -extfile "$work/estranha.ext" -out "$work/estranha.pem" 2>/dev/null

mkdir "$work/arquivos"
mkfifo "$work/pronto"
# in-namespace puts tests/harness on PYTHONPATH.
/usr/bin/python3 -m qvharness.standin --service-host "$host" --cert "$QV_NS_DIR/leaf.pem" --key "$QV_NS_DIR/leaf.key" \
  --untrusted-port 8443 --untrusted-cert "$work/estranha.pem" --untrusted-key "$work/estranha.key" \
  --silent-port 8444 --app-token "$token" --files "$work/arquivos" >"$work/pronto" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
read -r -t 30 line <"$work/pronto" || true
[ "${line:-}" = pronto ] || { echo "$0: the HTTPS stand-in did not start" >&2; exit 1; }

status=0
QV_HTTPS_FIXTURE=1 QV_HTTPS_UNTRUSTED_PORT=8443 QV_HTTPS_PLAIN_PORT=80 QV_HTTPS_SILENT_PORT=8444 \
  QV_HTTPS_FILES="$work/arquivos" "$@" || status=$?
exit "$status"
