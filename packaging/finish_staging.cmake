# Run by CPack on the staged tree before it is packed: what dh_installdocs, dh_installchangelogs
# and dh_compress would do, so that the package looks as Debian expects.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "nothing staged in ${root}")
endif()

# -n: no name or time stamp, so the same tree gives the same package.
file(GLOB man_pages "${root}/man/man*/*.[1-9]")
foreach(page IN LISTS man_pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(doc "${root}/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_DROVIK_CHANGELOG}" "${doc}/changelog")
execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)

# The licence text, indented as a copyright file's License paragraph wants it.
file(READ "${CPACK_DROVIK_COPYRIGHT_HEAD}" head)
file(READ "${CPACK_RESOURCE_FILE_LICENSE}" license)
string(STRIP "${license}" license)
string(REPLACE "\n" "\n " license " ${license}")
string(REPLACE "\n \n" "\n .\n" license "${license}")
file(WRITE "${doc}/copyright" "${head}${license}\n")

# Every staged file and folder dated by the source, not by this build: with gzip -n above and
# CPack's archives dated the same way (below), one commit gives the same package anywhere.
include(${CPACK_DROVIK_SOURCE_DIR}/cmake/source-date-epoch.cmake)
drovik_source_date_epoch(${CPACK_DROVIK_SOURCE_DIR} epoch)
execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d @${epoch} {} +
                COMMAND_ERROR_IS_FATAL ANY)
# CPack dates the archive's members by this, in its own process, once this script has run.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
