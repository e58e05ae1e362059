#!/usr/bin/env bash
# Installs the Debian packages in scripts/packages.txt that are not installed yet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm: Debian's package, unless the Node.js installed already carries its own (as
# NodeSource's does, which conflicts with Debian's npm).
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The npm packages of the page checks (tests/a11y), at the versions its lock file pins,
# into tests/a11y/node_modules; again only when the lock file has changed since.
a11y="$here/../tests/a11y"
if ! cmp -s "$a11y/package-lock.json" "$a11y/node_modules/.installed-lock.json"; then
  echo "installing the npm packages of tests/a11y"
  npm ci --prefix "$a11y" --ignore-scripts --no-audit --no-fund --loglevel=error
  cp "$a11y/package-lock.json" "$a11y/node_modules/.installed-lock.json"
fi
