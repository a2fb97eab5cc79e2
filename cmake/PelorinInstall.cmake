# What `cmake --install` gives a host's build: the library, its C header, a CMake package
# (find_package(PelorinTerrain) -> PelorinTerrain::pelorin_terrain) and a pkg-config file (pelorin_terrain.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/PelorinTerrain)

install(TARGETS pelorin_terrain EXPORT PelorinTerrainTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT PelorinTerrainTargets NAMESPACE PelorinTerrain:: DESTINATION ${package_folder})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PelorinTerrainConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/PelorinTerrainConfig.cmake INSTALL_DESTINATION ${package_folder})
# A version is compatible where the library's soname is the same.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PelorinTerrainConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PelorinTerrainConfig.cmake ${PROJECT_BINARY_DIR}/PelorinTerrainConfigVersion.cmake
        DESTINATION ${package_folder})

# The pkg-config file finds the prefix from its own place, so the tree may be installed under any --prefix. Its
# Libs carry an rpath to the library folder: a prefix outside the system's library path then needs no
# LD_LIBRARY_PATH at run time.
file(RELATIVE_PATH pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" pc_to_prefix ${pc_to_prefix})
configure_file(${CMAKE_CURRENT_LIST_DIR}/pelorin_terrain.pc.in ${PROJECT_BINARY_DIR}/pelorin_terrain.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pelorin_terrain.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
