# Wayland client support: libwayland-client and wayland-scanner, found through pkg-config.
# Sets DROVIK_WAYLAND when both are there, with the imported target PkgConfig::WaylandClient and
# drovik_wayland_protocol(TARGET XML), which generates a protocol's client code from its XML
# description, adds it to TARGET and puts the header (XML's name + -client-protocol.h) on its
# include path. The generated glue is C, so C is enabled here, at the top of the project.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(WaylandClient QUIET IMPORTED_TARGET wayland-client)
  pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
  pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
endif()
if(WaylandClient_FOUND AND WAYLAND_SCANNER)
  set(DROVIK_WAYLAND ON)
  enable_language(C)
else()
  set(DROVIK_WAYLAND OFF)
endif()

function(drovik_wayland_protocol target xml)
  get_filename_component(name ${xml} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
  set(header ${dir}/${name}-client-protocol.h)
  set(code ${dir}/${name}-protocol.c)
  add_custom_command(
    OUTPUT ${header} ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml}
    VERBATIM)
  # Generated code: its warnings are wayland-scanner's, not ours.
  set_source_files_properties(${code} PROPERTIES COMPILE_OPTIONS -w)
  target_sources(${target} PRIVATE ${header} ${code})
  target_include_directories(${target} SYSTEM PRIVATE ${dir})
  target_link_libraries(${target} PRIVATE PkgConfig::WaylandClient)
endfunction()
