#!/bin/bash
# Runs a command where the service host is this machine: in a user, network and mount
# namespace of its own, the host names resolve to 127.0.0.1, the system's trust store
# also holds a test CA, and the HTTPS stand-in (server.py) answers on port 443, with a
# second listener on port 8443 whose certificate comes from a CA nobody trusts.
#
#   run-in-namespace.sh SERVICE_HOST APP_TOKEN COMMAND [ARG...]
#
# The command sees QV_HTTPS_FIXTURE=1 and QV_HTTPS_UNTRUSTED_PORT. Nothing outside the
# namespace is touched; every listener is on the namespace's own loopback.
set -euo pipefail

if [ "$#" -lt 3 ]; then
  echo "usage: $0 SERVICE_HOST APP_TOKEN COMMAND [ARG...]" >&2
  exit 2
fi

if [ -z "${QV_HTTPS_NAMESPACE:-}" ]; then
  exec unshare --user --map-root-user --net --mount -- env QV_HTTPS_NAMESPACE=1 "$0" "$@"
fi

host=$1 token=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-https.XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up

# A CA and a leaf for the host and its sub-domains; $1 names the pair.
make_certificates() {
  local name=$1
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=Quorvane teste $name" -keyout "$work/$name-ca.key" -out "$work/$name-ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$host" \
    -keyout "$work/$name.key" -out "$work/$name.csr" 2>/dev/null
  printf 'subjectAltName=DNS:%s,DNS:*.%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    "$host" "$host" >"$work/$name.ext"
  openssl x509 -req -in "$work/$name.csr" -CA "$work/$name-ca.pem" -CAkey "$work/$name-ca.key" \
    -CAcreateserial -days 2 -extfile "$work/$name.ext" -out "$work/$name.pem" 2>/dev/null
}
make_certificates confiavel
make_certificates estranha

bundle=/etc/ssl/certs/ca-certificates.crt
cat "$bundle" "$work/confiavel-ca.pem" >"$work/ca-certificates.crt"
mount --bind "$work/ca-certificates.crt" "$bundle"
printf '127.0.0.1 localhost\n127.0.0.1 %s www.%s baixar.%s\n' "$host" "$host" "$host" >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts

mkfifo "$work/pronto"
/usr/bin/python3 "$here/server.py" --port 443 --cert "$work/confiavel.pem" --key "$work/confiavel.key" \
  --untrusted-port 8443 --untrusted-cert "$work/estranha.pem" --untrusted-key "$work/estranha.key" \
  --app-token "$token" >"$work/pronto" &
server_pid=$!
read -r -t 30 line <"$work/pronto"
[ "$line" = pronto ] || { echo "$0: the HTTPS stand-in did not start" >&2; exit 1; }

status=0
QV_HTTPS_FIXTURE=1 QV_HTTPS_UNTRUSTED_PORT=8443 "$@" || status=$?
exit "$status"
