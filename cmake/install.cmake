# What `cmake --install` gives: the library, its headers, a CMake package and a pkg-config file.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Zolf)
install(TARGETS zolf EXPORT Zolf)
install(DIRECTORY include/zolf TYPE INCLUDE)
install(EXPORT Zolf NAMESPACE Zolf:: FILE ZolfConfig.cmake DESTINATION ${package_folder})
write_basic_package_version_file(ZolfConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZolfConfigVersion.cmake DESTINATION ${package_folder})

# The file finds its prefix from where it lies, since --prefix can be given at install time.
file(RELATIVE_PATH libdir_to_includedir
     ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/zolf.pc.in zolf.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zolf.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
