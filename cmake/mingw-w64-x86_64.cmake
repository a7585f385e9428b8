# Cross toolchain: Windows x86-64 programs built on Debian with mingw-w64.
#
# Compilers: x86_64-w64-mingw32-gcc-posix / -g++-posix (Debian packages
# gcc-mingw-w64-x86-64-posix, g++-mingw-w64-x86-64-posix); the posix thread
# model gives std::thread. Resources: x86_64-w64-mingw32-windres; symbols
# are stripped for a release (`cmake --install --strip`) with
# x86_64-w64-mingw32-strip (both binutils-mingw-w64-x86-64).
#
# Every executable links the C and C++ runtimes and winpthread statically, so
# it imports nothing but the system's DLLs and runs on a plain Windows.
#
# Built programs run here under wine64: CMAKE_CROSSCOMPILING_EMULATOR points
# at scripts/wine-run, which gives each build tree its own WINEPREFIX, starts
# an X display when none is set, and picks the code page through LC_ALL.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_STRIP x86_64-w64-mingw32-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
