# Assembles the static site from the linked game: index.html, its style and start-up script, and
# the game's JavaScript and WebAssembly files. Every file but index.html is named by its content's
# hash, so that a server may let browsers keep them for ever and no cache serves an old build with
# a new page. Run with -DJS=<game.js> -DWASM=<game.wasm> -DSOURCES=<the site's sources>
# -DSITE=<folder>.
foreach(input JS WASM SOURCES SITE)
  if(NOT ${input})
    message(FATAL_ERROR "make_site: -D${input}= is missing")
  endif()
endforeach()
foreach(input ${JS} ${WASM} ${SOURCES}/index.html ${SOURCES}/page.css ${SOURCES}/boot.js)
  if(NOT EXISTS ${input})
    message(FATAL_ERROR "make_site: ${input} is missing")
  endif()
endforeach()

# Made beside the site and put in its place at the end: a site is never left half written.
set(next ${SITE}.next)
file(REMOVE_RECURSE ${next})
file(MAKE_DIRECTORY ${next})

# `name`.<the first 12 hex digits of `content`'s hash>.`extension`, written into the site.
function(hashed_file base extension content out)
  string(SHA256 hash "${content}")
  string(SUBSTRING ${hash} 0 12 hash)
  set(name ${base}.${hash}.${extension})
  file(WRITE ${next}/${name} "${content}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

get_filename_component(wasm_source ${WASM} NAME)
get_filename_component(base ${JS} NAME_WE)
file(SHA256 ${WASM} wasm_hash)
string(SUBSTRING ${wasm_hash} 0 12 wasm_hash)
set(WASM_FILE ${base}.${wasm_hash}.wasm)
file(COPY_FILE ${WASM} ${next}/${WASM_FILE})

# The script names the wasm file it loads: the hashed name goes in, so its hash covers the wasm's.
file(READ ${JS} script)
string(FIND "${script}" "\"${wasm_source}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "make_site: ${JS} does not name ${wasm_source}")
endif()
string(REPLACE "\"${wasm_source}\"" "\"${WASM_FILE}\"" script "${script}")
hashed_file(${base} js "${script}" JS_FILE)

file(READ ${SOURCES}/page.css style)
hashed_file(page css "${style}" CSS_FILE)
file(READ ${SOURCES}/boot.js boot)
string(CONFIGURE "${boot}" boot @ONLY)
hashed_file(boot js "${boot}" BOOT_FILE)
configure_file(${SOURCES}/index.html ${next}/index.html @ONLY)

file(REMOVE_RECURSE ${SITE})
file(RENAME ${next} ${SITE})
