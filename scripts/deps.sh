#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing, showing apt's
# progress; silent and quick when none are.
set -euo pipefail
missing=()
for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# apt's own lines show that it is working: a first install takes minutes.
echo "Missing Debian packages: ${missing[*]}"
echo "Updating the package lists (apt-get update)..."
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
echo "Installing them with apt-get; the first time this takes a few minutes..."
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
echo "Packages installed."
