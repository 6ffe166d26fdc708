# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (posix thread model,
# which Qt's prebuilt DLLs were built with).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

# Only the target's own files, the folders named on CMAKE_PREFIX_PATH and
# HKFORM_TARGET_PREFIX, where libraries built for the target are installed:
# never the build host's libraries and headers, nor its pkg-config files.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${HKFORM_TARGET_PREFIX})
set(ENV{PKG_CONFIG_LIBDIR} "${HKFORM_TARGET_PREFIX}/lib/pkgconfig")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HKFORM_TARGET_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
