# Cross build for i686 Windows with Debian's MinGW-w64 (the -posix compilers: std::thread and
# friends work, and the static runtime holds winpthreads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DROVIK_MINGW_PREFIX i686-w64-mingw32)

set(CMAKE_C_COMPILER ${DROVIK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DROVIK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DROVIK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DROVIK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program stands alone: no MinGW runtime DLL needs to sit beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# This machine cannot run 32-bit Windows programs; no emulator is named.
