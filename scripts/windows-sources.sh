#!/usr/bin/env bash
# Writes the source archive that goes beside the Windows zip: the
# corresponding source of every part of the zip under the LGPL or the GPL,
# as the Debian 12 source packages it was built from (Qt's qtbase and Chinese
# translations, GCC with Debian's MinGW-w64 build of it, Hunspell with our
# patch), and the program's own source at this version. README.txt inside
# says what each folder holds and how it was built; SHA256SUMS inside checks
# every file.
#   scripts/windows-sources.sh VERSION QT_DIR OUT.tar WORK_DIR
# Source packages are fetched into WORK_DIR/sources once and kept.
set -euo pipefail
version=$1
qt=$2
archive=$3
work=$4
here=$(cd "$(dirname "$0")/.." && pwd)
# Exit status 3: the .dsc came, a file it names did not (see whole_package).
fetch() { "$here/scripts/debian-source.sh" "$1" "$work/sources/$2" "$work/apt" || [ $? -eq 3 ]; }
source_of() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }

qt_version=$(sed -n 's/^set(PACKAGE_VERSION \(.*\))$/\1/p' "$qt/lib/cmake/Qt5Core/Qt5CoreConfigVersion.cmake")
gcc_runtime='gcc-mingw-w64-x86-64-posix-runtime'
# The GCC whose source the MinGW-w64 compiler and runtime were built from.
gcc=$(dpkg-query -W -f='${Built-Using}' $gcc_runtime | sed -n 's/^\(gcc-[0-9]*\) (= \(.*\))$/\1=\2/p')
[ -n "$gcc" ] || { echo "windows-sources: $gcc_runtime names no GCC it was built from" >&2; exit 1; }
fetch qtbase-opensource-src qtbase
fetch "$(source_of qttranslations5-l10n)" qttranslations
fetch "$(source_of $gcc_runtime)" gcc-mingw-w64
fetch "$gcc" gcc
fetch hunspell hunspell

name=$(basename "$archive" .tar)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top=$stage/$name
mkdir -p "$top"/{qtbase,qttranslations,gcc,hunspell}
one() { compgen -G "$1" | head -n 1; }
qt_orig=$(one "$work/sources/qtbase/qtbase-opensource-src_$qt_version+dfsg.orig.tar.*") ||
    { echo "windows-sources: Debian's qtbase source is not Qt $qt_version" >&2; exit 1; }
ln "$qt_orig" "$top/qtbase/" 2>/dev/null || cp "$qt_orig" "$top/qtbase/"
hunspell_orig=$(one "$work/sources/hunspell/hunspell_*.orig.tar.*")
cp "$hunspell_orig" "$here/scripts/patches/hunspell-mingw-utf8-paths.patch" "$top/hunspell/"
# A whole source package: its .dsc and the files it names; one that could not
# be fetched is named in README.txt with its checksum and its place in Debian's
# archive, where every version stays.
missing=()
whole_package() {
    local from=$work/sources/$1 to=$top/$2 dsc
    dsc=$(one "$from/*.dsc")
    cp "$dsc" "$to/"
    while read -r sum size file; do
        if [ -f "$from/$file" ]; then
            cp "$from/$file" "$to/"
        else
            missing+=("$2/$file: $size bytes, SHA-256 $sum, in Debian's archive as $(cat "$from/directory")/$file")
        fi
    done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) \([0-9]*\) \(.*\)$/\1 \2 \3/p' "$dsc")
}
whole_package qttranslations qttranslations
whole_package gcc gcc
whole_package gcc-mingw-w64 gcc

# The program's files as they stand, changes not yet committed included;
# outside a git checkout (an unpacked source archive, say) the folder without
# what the builds made.
project=$top/hkjobform-$version.tar.gz
if git -C "$here" rev-parse --git-dir >/dev/null 2>&1; then
    commit=$(git -C "$here" stash create 2>/dev/null) || commit=
    git -C "$here" archive --prefix="hkjobform-$version/" -o "$project" "${commit:-HEAD}"
else
    tar -czf "$project" -C "$(dirname "$here")" --exclude="$(basename "$here")/build*" \
        --transform="s|^[^/]*|hkjobform-$version|" "$(basename "$here")"
fi

file_of() { basename "$(one "$top/$1")"; }
cat >"$top/README.txt" <<TEXT
Source of hkjobform $version for Windows (hkjobform-$version-windows-x64.zip)

hkjobform-$version.tar.gz
  The program's own source at this version (MIT licence). Its
  scripts/windows.sh builds the zip from the parts below on Debian 12, and
  THIRD-PARTY-NOTICES.txt in it says how each part was built.

qtbase/$(file_of 'qtbase/*')
  Qt $qt_version (LGPL-3.0): the original tarball of Debian 12's source package
  qtbase-opensource-src, built without Debian's patches or any of ours, with
  the configure line in THIRD-PARTY-NOTICES.txt, section 1.

qttranslations/
  Qt's translations (GPL-3.0 with The Qt Company GPL Exception 1.0): Debian 12's
  source package $(source_of qttranslations5-l10n | tr '=' ' '), from which
  translations/qtbase_zh_CN.qm was built ("dpkg-source -x" on the .dsc unpacks it).

gcc/
  The GCC runtime, libstdc++-6.dll and libgcc_s_seh-1.dll (GPL-3.0 with the
  GCC Runtime Library Exception 3.1): Debian 12's source package
  $(source_of $gcc_runtime | tr '=' ' '), whose build rules make the MinGW-w64
  compiler and runtime, and the source package $(tr '=' ' ' <<<"$gcc") it builds them from.

hunspell/
  Hunspell (MPL-1.1, GPL-2.0 or LGPL-2.1, at your choice), libhunspell-1.7-0.dll:
  the original tarball of Debian 12's source package hunspell, built with
  hunspell-mingw-utf8-paths.patch applied ("patch -p1" in the unpacked folder),
  configured as scripts/windows.sh does.

SHA256SUMS checks every file here: sha256sum --check SHA256SUMS
TEXT
if [ ${#missing[@]} -gt 0 ]; then
    printf '\nNamed by its .dsc but not held here (the mirror this was made from lacked it):\n' >>"$top/README.txt"
    printf '  %s\n' "${missing[@]}" >>"$top/README.txt"
fi
(cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | sort | xargs -d '\n' sha256sum >SHA256SUMS)
tar -cf "$archive" -C "$stage" "$name"
echo "$archive: $(du -k "$archive" | cut -f1) KB"
