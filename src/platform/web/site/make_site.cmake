# Assembles the static site from the linked game: index.html, its style and start-up script, and
# the game's JavaScript and WebAssembly files. Every file but index.html is named by its content's
# hash, so that a server may let browsers keep them for ever and no cache serves an old build with
# a new page; sw.js, the service worker that keeps them for offline use, names its cache by the
# build. Run with -DJS=<game.js> -DWASM=<game.wasm> -DSOURCES=<the site's sources> -DSITE=<folder>
# and, for an installable page's icons, -DICONS=<a folder with icon-192.png and icon-512.png>.
foreach(input JS WASM SOURCES SITE)
  if(NOT ${input})
    message(FATAL_ERROR "make_site: -D${input}= is missing")
  endif()
endforeach()
foreach(input ${JS} ${WASM} ${SOURCES}/index.html ${SOURCES}/page.css ${SOURCES}/boot.js
              ${SOURCES}/sw.js)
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

# The icons the project's renderer drew, for a page installed as an app; none without them.
set(icons_json)
set(icon_files)  # their names, for the build's hash
set(ICON_LINK)
foreach(size 192 512)
  if(ICONS AND EXISTS ${ICONS}/icon-${size}.png)
    file(SHA256 ${ICONS}/icon-${size}.png icon_hash)
    string(SUBSTRING ${icon_hash} 0 12 icon_hash)
    set(icon icon-${size}.${icon_hash}.png)
    file(COPY_FILE ${ICONS}/icon-${size}.png ${next}/${icon})
    if(icons_json)
      string(APPEND icons_json ", ")
    endif()
    string(APPEND icons_json
           "{\"src\": \"${icon}\", \"sizes\": \"${size}x${size}\", \"type\": \"image/png\"}")
    list(APPEND icon_files ${icon})
    if(NOT ICON_LINK)
      set(ICON_LINK "<link rel=\"icon\" href=\"${icon}\">")
    endif()
  endif()
endforeach()
hashed_file(drovik webmanifest "{
  \"name\": \"Drovik\",
  \"short_name\": \"Drovik\",
  \"start_url\": \"./\",
  \"scope\": \"./\",
  \"display\": \"standalone\",
  \"background_color\": \"#d4d0c8\",
  \"theme_color\": \"#d4d0c8\",
  \"icons\": [${icons_json}]
}
" MANIFEST_FILE)
configure_file(${SOURCES}/index.html ${next}/index.html @ONLY)

# The service worker keeps every file the game needs of this build, in a cache named by all of
# them. Not the icons: only installing the page asks for them, and the browser keeps those itself.
file(READ ${next}/index.html page)
set(kept ${CSS_FILE} ${BOOT_FILE} ${JS_FILE} ${WASM_FILE} ${MANIFEST_FILE})
string(SHA256 BUILD_HASH "${page}${kept}${icon_files}")
string(SUBSTRING ${BUILD_HASH} 0 12 BUILD_HASH)
set(FILES "'./'")
foreach(name ${kept})
  string(APPEND FILES ", '${name}'")
endforeach()
configure_file(${SOURCES}/sw.js ${next}/sw.js @ONLY)

file(REMOVE_RECURSE ${SITE})
file(RENAME ${next} ${SITE})
