# Cross build for x86_64 Windows with Debian's MinGW-w64 (the -posix compilers: std::thread and
# friends work, and the static runtime holds winpthreads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DROVIK_MINGW_PREFIX x86_64-w64-mingw32)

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

find_program(DROVIK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(DROVIK_WINE64 NAMES wine64)
if(DROVIK_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DROVIK_WINE64})
endif()
