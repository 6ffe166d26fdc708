#!/usr/bin/env bash
# Cross-builds the program and its QtTest suites for 64-bit Windows, runs the
# suites under Wine (on the offscreen platform, then on the real windows
# platform on an Xvfb display), packs the portable zip and tries it as a user
# would.
#   scripts/windows.sh [QT_TARBALL]
# QT_TARBALL is Qt 5.15 for x86_64-w64-mingw32 as a .tar.xz holding qt5-mingw/;
# without it, the same Qt is built from Debian's source package (about 8
# minutes on 15 cores). Hunspell is always built so, in seconds.
# Everything lands in build-windows/; the zip in build-windows/hkjobform-VERSION-windows-x64.zip,
# the source archive hkjobform-VERSION-source.tar and SHA256SUMS beside it;
# the size table in docs/windows.md is written from them.
# CTEST_ARGS (say "-R tst_fontfile") narrows the suites while working on them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

tarball=${1:-}
out=$root/build-windows
qt=$out/qt5-mingw
triple=x86_64-w64-mingw32
gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
pthread_dlls=/usr/$triple/lib
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
mkdir -p "$out"

step() { echo "== windows: $*"; }

# Debian 12's source packages, fetched with a package list of their own.
debian_source() { scripts/debian-source.sh "$1" "$2" "$out/apt"; }

# --- Qt for the target -------------------------------------------------------
if [ ! -x "$qt/bin/moc" ]; then
    if [ -n "$tarball" ]; then
        step "unpacking Qt from $(basename "$tarball")"
        tar -xJf "$tarball" -C "$out"
    else
        step "building Qt from Debian's source package"
        scripts/deps.sh dpkg-dev make perl python3
        src=$out/qt-source
        debian_source qtbase-opensource-src "$out/sources/qtbase"
        rm -rf "$src" && mkdir -p "$src"
        tar -xf "$out"/sources/qtbase/qtbase-opensource-src_*.orig.tar.xz -C "$src"
        mkdir -p "$src/build"
        (cd "$src/build" && "$(ls -d "$src"/qtbase*/ | head -1)"configure -prefix "$qt" \
            -xplatform win32-g++ -device-option CROSS_COMPILE=$triple- -release -shared \
            -opensource -confirm-license -nomake examples -nomake tests \
            -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
            -no-opengl -no-dbus -no-sql-sqlite -no-icu -no-feature-tabletevent >configure.log)
        make -C "$src/build" -j "$jobs" >"$src/build/make.log"
        make -C "$src/build" install >/dev/null
        rm -rf "$src"
    fi
fi

# Qt's Chinese catalogue for its own texts (qtbase has no dependencies on
# other catalogues): Debian's copy for Qt 5.15 serves this Qt as well.
mkdir -p "$qt/translations"
cp /usr/share/qt5/translations/qtbase_zh_CN.qm "$qt/translations/"

# --- Hunspell for the target ------------------------------------------------
# A DLL from Debian's pristine upstream tarball (its patches touch only the
# change log) and a patch of ours for paths beyond the ANSI code page, built
# in a folder without spaces, which libtool needs.
hunspell=$out/hunspell
if [ ! -f "$hunspell/lib/pkgconfig/hunspell.pc" ]; then
    step "building Hunspell from Debian's source package"
    debian_source hunspell "$out/sources/hunspell"
    work=$(mktemp -d)
    tar -xf "$out"/sources/hunspell/hunspell_*.orig.tar.* -C "$work"
    (cd "$work"/hunspell-*/ && patch -p1 <"$root/scripts/patches/hunspell-mingw-utf8-paths.patch" >build.log &&
        ./configure --host=$triple CC=$triple-gcc-posix CXX=$triple-g++-posix --prefix=/ \
            --enable-shared --disable-static --disable-nls --without-ui --without-readline >>build.log 2>&1 &&
        make -C src/hunspell -j "$jobs" >>build.log 2>&1 &&
        make -C src/hunspell install DESTDIR="$work/install" >>build.log 2>&1 &&
        make install-pkgconfDATA DESTDIR="$work/install" >>build.log 2>&1) ||
        { cat "$work"/hunspell-*/build.log >&2; exit 1; }
    # Found wherever the folder lies.
    sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$work/install/lib/pkgconfig/hunspell.pc"
    rm -f "$work"/install/lib/*.la
    rm -rf "$hunspell" && cp -r "$work/install" "$hunspell"
    rm -rf "$work"
fi

# Debian's nlohmann_json package config adds -isystem /usr/include, which
# breaks the MinGW headers: give CMake a prefix holding the headers alone.
json=$out/nlohmann
if [ ! -d "$json/share/cmake/nlohmann_json" ]; then
    mkdir -p "$json/include" "$json/share/cmake"
    ln -sfn /usr/include/nlohmann "$json/include/nlohmann"
    cp -r /usr/share/cmake/nlohmann_json "$json/share/cmake/"
fi

# --- build -------------------------------------------------------------------
build=$out/build
step "building"
grep -qs '^HKFORM_TARGET_PREFIX:' "$build/CMakeCache.txt" || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$qt;$json" \
    -DHKFORM_TARGET_PREFIX="$hunspell" >/dev/null
cmake --build "$build" -j "$jobs"
# The spelling dictionaries, looked for in "dictionaries" beside the program
# and each test.
while read -r dir; do
    mkdir -p "$dir/dictionaries"
    cp /usr/share/hunspell/en_GB.{aff,dic} /usr/share/hunspell/en_US.{aff,dic} "$dir/dictionaries/"
done < <(find "$build" -name '*.exe' -not -path '*/CMakeFiles/*' -printf '%h\n' | sort -u)

# --- Wine --------------------------------------------------------------------
# The display comes first, so that every Wine process (winepath included)
# sees it: with the first ones started without a display, no window of the
# suites could be created later in the run.
Xvfb -displayfd 3 -screen 0 1440x960x24 -dpi 96 -nolisten tcp -noreset 3>"$out/display" 2>"$out/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$out/display")"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

# Wine drops every variable whose name starts with QT_, and hands WINEQT_X
# over as QT_X. Creating a prefix takes about 15 s, so one is made per run and
# copied: the suites use one copy, the zip gets a fresh one.
export WINEDEBUG=-all WINEARCH=win64
export WINEQT_FORCE_STDERR_LOGGING=1
step "creating a Wine prefix"
export WINEPREFIX=$out/wine-fresh
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
# The export's font: a TrueType collection under the name the program expects.
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/msyh.ttc"
use_prefix() {
    rm -rf "$1"
    cp -a "$out/wine-fresh" "$1"
    export WINEPREFIX=$1
}
winpath() { WINEDEBUG=-all winepath -w "$1" 2>/dev/null; }
use_prefix "$out/wine-tests"

# The suites run without poppler and Python there: a Unix program started from
# Wine never reports its end. The exported PDF is checked on this side below.
export WINEPATH="$(winpath "$qt/bin");$(winpath "$gcc_dlls");$(winpath "$pthread_dlls");$(winpath "$hunspell/bin")"

suite() {
    step "tests on the $1 platform"
    # Wine's timers and one-at-a-time windows make a suite take minutes on a small machine.
    WINEQT_QPA_PLATFORM=$1 ctest --test-dir "$build" --output-on-failure ${CTEST_ARGS:-} -j "$2" --timeout 600 -LE slow
}

suite offscreen "$jobs"
# One at a time: windows on one display take the focus from each other, and
# the suites wait for their window to become active.
suite windows 1

# --- the zip -----------------------------------------------------------------
step "packing the zip"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$out/hkjobform-$version-windows-x64.zip
rm -f "$out"/hkjobform-*windows-x64.zip
scripts/windows-package.sh "$build/src/hkjobform.exe" "$qt" "$zip" "$gcc_dlls" "$pthread_dlls" "$hunspell/bin"

step "writing the source archive"
sources=$out/hkjobform-$version-source.tar
rm -f "$out"/hkjobform-*-source.tar
scripts/windows-sources.sh "$version" "$qt" "$sources" "$out"
(cd "$out" && sha256sum "$(basename "$zip")" "$(basename "$sources")" >SHA256SUMS)
scripts/windows-sizes.sh "${zip%.zip}.sizes" "$zip" "$sources" docs/windows.md

step "trying the zip in a fresh Wine prefix"
wineserver -k 2>/dev/null || true
unset WINEPATH
use_prefix "$out/wine-zip"
rm -rf "$out/zip-screens"
ZIP_SHOTS=$out/zip-screens tests/windows_zip.sh "$zip" "$version"
echo "windows: all passed"
