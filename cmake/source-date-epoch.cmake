# The moment a release's files claim to come from, as SOURCE_DATE_EPOCH (seconds since 1970):
# the caller's SOURCE_DATE_EPOCH when set, else the last commit's time, else, in a tree outside
# git (a source tarball), noon UTC of the newest release day in NEWS. Never the clock: two builds
# of one tree give the same bytes.
# Days from 1970-01-01 to a day of the proleptic Gregorian calendar (Howard Hinnant's
# days_from_civil): CMake has no date arithmetic of its own.
function(drovik_days_from_civil year month day out_var)
  # The year counted from March, so that the leap day ends it.
  if(month GREATER 2)
    set(y ${year})
  else()
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  if(month GREATER 2)
    math(EXPR mp "${month} - 3")
  else()
    math(EXPR mp "${month} + 9")
  endif()
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  set(${out_var} ${days} PARENT_SCOPE)
endfunction()

function(drovik_source_date_epoch source_dir out_var)
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(${out_var} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  find_program(DROVIK_GIT git)
  if(DROVIK_GIT)
    execute_process(COMMAND ${DROVIK_GIT} -C ${source_dir} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed
                    ERROR_QUIET)
    if(NOT failed)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source_dir}" source)
    endif()
    if(NOT failed AND top STREQUAL source)
      execute_process(COMMAND ${DROVIK_GIT} -C ${source_dir} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                      COMMAND_ERROR_IS_FATAL ANY)
      set(${out_var} "${epoch}" PARENT_SCOPE)
      return()
    endif()
  endif()
  file(STRINGS ${source_dir}/NEWS heading REGEX "^Drovik [0-9.]+ \\([0-9-]+\\)$" LIMIT_COUNT 1)
  if(NOT heading MATCHES "\\(([0-9]+)-([0-9]+)-([0-9]+)\\)")
    message(FATAL_ERROR "NEWS names no release day to date the build by")
  endif()
  drovik_days_from_civil(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} days)
  math(EXPR epoch "${days} * 86400 + 43200")
  set(${out_var} "${epoch}" PARENT_SCOPE)
endfunction()
