# Fails when a module's source includes a header from another module's folder, other than that module's shared
# header: cmake -DROOT=<project root>
# -DMODULES=<module,module,...> -P check_module_includes.cmake. Layers below the modules may be included freely.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" modules "${MODULES}")
# The one header through which a module builds on another's own logic: colour transport runs the flow module's
# pit filling, seeding, batch plan and walk sampling.
set(shared_module_headers flow/drainage.hpp)
set(violations "")
foreach(module IN LISTS modules)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${module}/*.hpp ${ROOT}/${module}/*.cpp ${ROOT}/${module}/*.h)
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
      # A path that climbs out of the module's folder names the folder it climbs into.
      string(REGEX REPLACE "^(\\.\\./)+" "" header "${header}")
      string(REGEX MATCH "^[^/]+" folder "${header}")
      if(NOT folder STREQUAL module AND folder IN_LIST modules AND NOT header IN_LIST shared_module_headers)
        string(APPEND violations "\n  ${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "A module includes another module's folder; move the shared piece into a layer below "
                      "the modules:${violations}")
endif()
