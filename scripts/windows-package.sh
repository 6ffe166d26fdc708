#!/usr/bin/env bash
# Packs the cross-built program as a portable zip: one folder holding the
# program, the DLLs it imports that Windows does not have, the Qt plugins it
# loads, Qt's Chinese catalogue, the spelling dictionaries that lie beside the
# program, a short read-me, the licence and the third-party notices. OUT.sizes
# beside it gives each program file's size as built and as shipped.
#   scripts/windows-package.sh PROGRAM.exe QT_DIR OUT.zip DLL_DIR...
# A DLL is shipped when it lies in QT_DIR/bin or one of the DLL_DIRs;
# any other import is the system's own.
set -euo pipefail
program=$1
qt=$2
zip_out=$3
shift 3
dll_dirs=("$qt/bin" "$@")
here=$(cd "$(dirname "$0")/.." && pwd)

# The same files make the same zip: one time for every entry and in every
# PE header the strip writes (binutils reads SOURCE_DATE_EPOCH), one order.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}
epoch=$SOURCE_DATE_EPOCH

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/hkjobform
mkdir -p "$folder"
# Every program file goes in without debug sections or symbols: the GCC
# runtime DLLs carry 24 MB of them. Qt's own DLLs come stripped already.
sizes=${zip_out%.zip}.sizes
: >"$sizes"
ship() {
    x86_64-w64-mingw32-strip -o "$2" "$1"
    printf '%s\t%s\t%s\n' "${2#"$folder"/}" "$(stat -c %s "$1")" "$(stat -c %s "$2")" >>"$sizes"
}
ship "$program" "$folder/$(basename "$program")"

# The plugins the program loads: the platform, the native style, and the
# printer support once the program links Qt's print support.
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll)
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
if imports "$program" | grep -qix 'Qt5PrintSupport.dll'; then
    plugins+=(printsupport/windowsprintersupport.dll)
fi
for plugin in "${plugins[@]}"; do
    mkdir -p "$folder/$(dirname "$plugin")"
    ship "$qt/plugins/$plugin" "$folder/$plugin"
done

# Every import of every shipped file, as a deployment tool walks them.
queue=("$folder/$(basename "$program")")
for plugin in "${plugins[@]}"; do queue+=("$folder/$plugin"); done
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [ -z "${seen[$key]:-}" ] || continue
        seen[$key]=1
        for dir in "${dll_dirs[@]}"; do
            found=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit)
            if [ -n "$found" ]; then
                ship "$found" "$folder/$(basename "$found")"
                queue+=("$folder/$(basename "$found")")
                break
            fi
        done
    done < <(imports "$file" | tr -d '\r')
done

# Qt's Chinese texts, found in "translations" beside the program.
mkdir -p "$folder/translations"
cp "$qt/translations/qtbase_zh_CN.qm" "$folder/translations/"

# The spelling dictionaries, found in "dictionaries" beside the program.
cp -r "$(dirname "$program")/dictionaries" "$folder/"

# Texts with Windows line breaks and a UTF-8 byte-order mark, for Notepad:
# without the mark, older versions read them in the local code page.
notepad_text() {
    printf '\xef\xbb\xbf'
    sed 's/$/\r/' "$1"
}
# The read-me names the version, which the zip's name carries.
version=$(basename "$zip_out" | sed -n 's/^hkjobform-\(.*\)-windows-x64\.zip$/\1/p')
[ -n "$version" ] || { echo "windows-package: $zip_out is not named hkjobform-VERSION-windows-x64.zip" >&2; exit 1; }
sed "s/@VERSION@/$version/g" "$here/scripts/windows-readme.txt" >"$stage/README.txt"
notepad_text "$stage/README.txt" >"$folder/README.txt"
notepad_text "$here/LICENSE" >"$folder/LICENSE.txt"
notepad_text "$here/THIRD-PARTY-NOTICES.txt" >"$folder/THIRD-PARTY-NOTICES.txt"

rm -f "$zip_out"
find "$stage/hkjobform" -exec touch -h -d "@$epoch" {} +
(cd "$stage" && find hkjobform | LC_ALL=C sort | zip -q -9 -X -@ "$zip_out")
echo "$zip_out: $(du -k "$zip_out" | cut -f1) KB, $(du -sk "$folder" | cut -f1) KB unpacked"
(cd "$folder" && find . -type f | sort | sed 's|^\./|  |')
