# Run at build time: the installer and the zip of the staged files, both dated by the source
# (SOURCE_DATE_EPOCH), never by the clock, so that one commit gives the same bytes anywhere.
include(${SOURCE_DIR}/cmake/source-date-epoch.cmake)
drovik_source_date_epoch(${SOURCE_DIR} epoch)
foreach(program MAKENSIS ZIP_PROGRAM)
  if(NOT ${program} OR ${program} MATCHES "NOTFOUND$")
    message(FATAL_ERROR "the Windows packages need NSIS (makensis) and zip: scripts/setup nsis zip")
  endif()
endforeach()

set(files drovik.exe LICENSE.txt README.txt)
list(SORT files)
foreach(file IN LISTS files)
  execute_process(COMMAND touch -d @${epoch} ${STAGE}/${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND touch -d @${epoch} ${STAGE} COMMAND_ERROR_IS_FATAL ANY)

# What Settings > Apps shows as the size, in KiB (the uninstaller's 50 or so included).
set(bytes 51200)
foreach(file IN LISTS files)
  file(SIZE ${STAGE}/${file} size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR DROVIK_INSTALLED_KB "(${bytes} + 1023) / 1024")

set(PROJECT_VERSION ${VERSION})
set(DROVIK_WINDOWS_ARCH ${ARCH})
if(ARCH STREQUAL "x86_64")
  set(DROVIK_NSIS_TARGET amd64-unicode)
else()
  set(DROVIK_NSIS_TARGET x86-unicode)
endif()
set(DROVIK_INSTALLER ${INSTALLER})
set(DROVIK_ICON ${ICON})
set(DROVIK_STAGE ${STAGE})
set(DROVIK_REPLAY_ARGUMENTS ${REPLAY_ARGUMENTS})
configure_file(${NSI_TEMPLATE} ${NSI} @ONLY)
file(REMOVE ${INSTALLER} ${ZIP})
execute_process(COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 ${NSI} COMMAND_ERROR_IS_FATAL ANY)

# -X: no owner or extra time fields; UTC: the entries' DOS times do not follow the builder's zone;
# -D: no folder entries, whose times would vary. The names are listed in a fixed order.
get_filename_component(stage_parent ${STAGE} DIRECTORY)
get_filename_component(folder ${STAGE} NAME)
list(TRANSFORM files PREPEND ${folder}/)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -X -D -q -9 ${ZIP} ${files}
                WORKING_DIRECTORY ${stage_parent} COMMAND_ERROR_IS_FATAL ANY)
