# Installs the libraries (built on the host RTOS) with their public headers
# and an exported CMake package, so that another project can write
#   find_package(Nimbra 0.1 REQUIRED)
#   target_link_libraries(app PRIVATE Nimbra::service_module Nimbra::platform_posix)
# Installed layout under the prefix:
#   include/nimbra/...             kernel and service-module headers
#   include/nimbra-host-rtos/      the host RTOS's FreeRTOS API headers
#   include/nimbra-platform-posix/ FreeRTOSConfig.h and the platform's headers
#   lib/                           the static libraries
#   lib/cmake/Nimbra/              the package files, with nimbra_add_board
#   share/nimbra/dts/              the board generator, bindings and .dtsi files
#   share/nimbra/boards/           the boards' .dts files, for overlays
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NIMBRA_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Nimbra)

# Library target -> name after Nimbra:: in the package.
set(NIMBRA_EXPORTED_LIBRARIES
    nimbra_log log
    platform_posix_rtos platform_posix_rtos
    host_rtos host_rtos
    nimbra_rtos rtos
    nimbra_kernel kernel
    platform_posix platform_posix
    service_module service_module)
set(NIMBRA_INSTALLED_TARGETS "")
while(NIMBRA_EXPORTED_LIBRARIES)
    list(POP_FRONT NIMBRA_EXPORTED_LIBRARIES target name)
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    list(APPEND NIMBRA_INSTALLED_TARGETS ${target})
endwhile()

install(TARGETS ${NIMBRA_INSTALLED_TARGETS}
    EXPORT NimbraTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY NimbraKernel/include/ Modules/service-module/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")
install(DIRECTORY HostRtos/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nimbra-host-rtos
    FILES_MATCHING PATTERN "*.h")
install(DIRECTORY Platforms/platform-posix/source/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nimbra-platform-posix
    FILES_MATCHING PATTERN "*.h")

install(DIRECTORY dts/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nimbra/dts PATTERN __pycache__ EXCLUDE)
install(FILES Boards/posix-sim/posix-sim.dts DESTINATION ${CMAKE_INSTALL_DATADIR}/nimbra/boards/posix-sim)
install(FILES cmake/nimbra_board.cmake DESTINATION ${NIMBRA_INSTALL_CMAKE_DIR})

install(EXPORT NimbraTargets NAMESPACE Nimbra:: DESTINATION ${NIMBRA_INSTALL_CMAKE_DIR})
configure_package_config_file(cmake/NimbraConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/NimbraConfig.cmake
    INSTALL_DESTINATION ${NIMBRA_INSTALL_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/NimbraConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/NimbraConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/NimbraConfigVersion.cmake
    DESTINATION ${NIMBRA_INSTALL_CMAKE_DIR})
