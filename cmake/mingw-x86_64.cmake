# Cross build for 64-bit Windows; its tests run under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DROVIK_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

find_program(DROVIK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(DROVIK_WINE64 NAMES wine64)
if(DROVIK_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DROVIK_WINE64})
endif()
