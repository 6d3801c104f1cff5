# Assembles the static site from the linked game: index.html and the JavaScript and WebAssembly
# files, named by their content's hash so that no cache serves an old build with a new page.
# Run with -DJS=<game.js> -DWASM=<game.wasm> -DTEMPLATE=<index.html> -DSITE=<folder>.
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
get_filename_component(wasm_source ${WASM} NAME)
get_filename_component(base ${JS} NAME_WE)
file(SHA256 ${WASM} wasm_hash)
string(SUBSTRING ${wasm_hash} 0 12 wasm_hash)
set(WASM_SOURCE ${wasm_source})
set(WASM_FILE ${base}.${wasm_hash}.wasm)
file(COPY_FILE ${WASM} ${SITE}/${WASM_FILE})
# The script names the wasm file it loads, so its hash covers the wasm's too.
file(READ ${JS} script)
string(SHA256 js_hash "${script}${wasm_hash}")
string(SUBSTRING ${js_hash} 0 12 js_hash)
set(JS_FILE ${base}.${js_hash}.js)
file(COPY_FILE ${JS} ${SITE}/${JS_FILE})
configure_file(${TEMPLATE} ${SITE}/index.html @ONLY)
