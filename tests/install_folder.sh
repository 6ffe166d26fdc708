#!/usr/bin/env bash
# Installs into a fresh folder and checks it is a self-contained program folder.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/Form App" >/dev/null
cd "$prefix/Form App"
for f in hkjobform hkjobform.png hkjobform.desktop; do
    [ -f "$f" ] || { echo "missing $f"; exit 1; }
done
[ -x hkjobform ] || { echo "program is not executable"; exit 1; }
grep -qx "Exec=\"$prefix/Form App/hkjobform\"" hkjobform.desktop || { echo "Exec line:"; grep Exec hkjobform.desktop; exit 1; }
grep -qx "Icon=$prefix/Form App/hkjobform.png" hkjobform.desktop || { echo "Icon line:"; grep Icon hkjobform.desktop; exit 1; }
if command -v desktop-file-validate >/dev/null; then desktop-file-validate hkjobform.desktop; fi
identify -format '%wx%h\n' hkjobform.png | grep -qx 256x256 || { echo "icon is not 256x256"; exit 1; }
echo "installed: $(ls | tr '\n' ' ')"
