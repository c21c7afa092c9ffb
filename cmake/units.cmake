# One static library per subsystem folder, from every .cpp in it and its sub-folders except *_main.cpp.
function(quimbo_unit name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                      ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  list(FILTER sources INCLUDE REGEX "\\.cpp$|\\.h$|\\.qrc$")
  if(sources MATCHES "\\.cpp")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUIMBO_UNITS ${name})
endfunction()

# The executable (and each test binary) exports the host's local-memory calls to plug-ins; they are
# named as undefined so that the linker takes them from the static library even before any use.
function(quimbo_export_host_symbols target)
  target_link_options(${target} PRIVATE "-Wl,--dynamic-list=${PROJECT_SOURCE_DIR}/plugins/host_exports.list"
                      "-Wl,--undefined=LocalAlloc,--undefined=LocalLock,--undefined=LocalUnlock"
                      "-Wl,--undefined=LocalSize,--undefined=LocalFree")
endfunction()
