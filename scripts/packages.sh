# Debian packages, by purpose; sourced by the scripts.
BUILD_PACKAGES=(cmake ninja-build g++ qtbase5-dev qttranslations5-l10n libcups2-dev nlohmann-json3-dev fonts-wqy-microhei fonts-symbola pkg-config libhunspell-dev hunspell-en-gb hunspell-en-us)
TEST_PACKAGES=(xvfb xauth x11-utils openbox imagemagick poppler-utils python3 strace at-spi2-core python3-pyatspi dbus procps cups printer-driver-cups-pdf desktop-file-utils orca speech-dispatcher xdotool)
QT6_PACKAGES=(qt6-base-dev qt6-translations-l10n libgl-dev)
FUZZ_PACKAGES=(clang libclang-rt-14-dev python3)
BENCH_PACKAGES=(libbenchmark-dev hyperfine time strace python3 xvfb x11-utils)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 wine wine64 xvfb x11-utils openbox xdotool imagemagick poppler-utils zip unzip python3-fonttools make patch pkgconf hunspell-en-gb hunspell-en-us)
