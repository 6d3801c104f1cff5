# Shared by the MinGW-w64 toolchain files, which set DROVIK_MINGW_PREFIX and the processor first.
# Debian's -posix compilers: std::thread and friends work, and the static runtime holds
# winpthreads.
set(CMAKE_SYSTEM_NAME Windows)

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
