#!/usr/bin/env bash
# Installs into a fresh folder and checks it is a self-contained program folder.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/Form App" >/dev/null
cd "$prefix/Form App"
for f in hkjobform hkjobform.png hkjobform.desktop LICENSE THIRD-PARTY-NOTICES.txt; do
    [ -f "$f" ] || { echo "missing $f"; exit 1; }
done
[ -x hkjobform ] || { echo "program is not executable"; exit 1; }
grep -qx "Exec=\"$prefix/Form App/hkjobform\"" hkjobform.desktop || { echo "Exec line:"; grep Exec hkjobform.desktop; exit 1; }
grep -qx "Icon=$prefix/Form App/hkjobform.png" hkjobform.desktop || { echo "Icon line:"; grep Icon hkjobform.desktop; exit 1; }
grep -q 'MIT License' LICENSE || { echo "LICENSE is not the MIT licence"; exit 1; }
grep -q 'nlohmann/json' THIRD-PARTY-NOTICES.txt || { echo "the notices do not name nlohmann/json, which is compiled in"; exit 1; }
# Hints are advice; a warning or an error is a fault of the entry.
validation=$(desktop-file-validate hkjobform.desktop 2>&1) && ! grep -v ': hint: ' <<<"$validation" | grep -q . ||
    { echo "desktop-file-validate: $validation"; exit 1; }
identify -format '%wx%h\n' hkjobform.png | grep -qx 256x256 || { echo "icon is not 256x256"; exit 1; }

# Started by the path of a link in a ~/bin of its own, the program looks for its
# data file in the install folder, not beside the link.
if command -v strace >/dev/null && strace -f -qq -o /dev/null true 2>/dev/null; then
    mkdir "$prefix/bin"
    ln -s "$prefix/Form App/hkjobform" "$prefix/bin/hkjobform"
    (cd / && QT_QPA_PLATFORM=offscreen \
        exec strace -f -qq -e trace=%file -o "$prefix/trace" "$prefix/bin/hkjobform" >"$prefix/output" 2>&1) &
    tracer=$!
    for _ in $(seq 600); do
        grep -q 'hk_app_data.json"' "$prefix/trace" 2>/dev/null && break
        kill -0 $tracer 2>/dev/null || break
        sleep 0.1
    done
    main=$(awk 'NR == 1 { print $1 }' "$prefix/trace")
    [ -z "$main" ] || kill -TERM "$main" 2>/dev/null || true
    wait $tracer 2>/dev/null || true
    looked=$(grep -o '"[^"]*hk_app_data.json"' "$prefix/trace" | sort -u | tr '\n' ' ')
    [ "$looked" = "\"$prefix/Form App/hk_app_data.json\" " ] || {
        echo "started through a link, the program looked for: ${looked:-nothing}"
        cat "$prefix/output"
        exit 1
    }
fi
echo "installed: $(ls | tr '\n' ' ')"
