# The device build (a cross toolchain, e.g. cmake/arm-none-eabi-cortex-m3.cmake):
# the kernel, the mps2-an385 platform, the FreeRTOS kernel tree's ARM_CM3 port
# with heap_4, the service module, the check program, the board and the
# footprint programs. Nothing of the host build (host RTOS, test suites,
# benchmarks, install) is built.
if(NOT NIMBRA_FREERTOS_KERNEL_PATH)
    message(FATAL_ERROR
        "The Cortex-M3 build runs on the FreeRTOS kernel: give its tree in NIMBRA_FREERTOS_KERNEL_PATH "
        "(the directory holding tasks.c).")
endif()

set(CMAKE_EXECUTABLE_SUFFIX .elf)
set(NIMBRA_FREERTOS_PORT GCC_ARM_CM3)
set(NIMBRA_FREERTOS_PORT_SOURCE portable/GCC/ARM_CM3/port.c)
set(NIMBRA_FREERTOS_CONFIG_DIR ${PROJECT_SOURCE_DIR}/Platforms/platform-mps2-an385/source)
set(NIMBRA_FREERTOS_HOOKS platform_mps2_an385_rtos)

# A program for the board: a linker map beside the ELF, and its size printed
# after each link.
function(nimbra_mcu_program target)
    target_link_options(${target} PRIVATE -Wl,-Map=$<TARGET_FILE:${target}>.map)
    add_custom_command(TARGET ${target} POST_BUILD COMMAND ${CMAKE_SIZE} $<TARGET_FILE:${target}> VERBATIM)
endfunction()

# doctest is a header-only package of the host; a folder holding only a link
# to its headers keeps the host's other headers out of the target's search path.
set(NIMBRA_DOCTEST_HEADERS /usr/include/doctest)
if(NOT EXISTS ${NIMBRA_DOCTEST_HEADERS}/doctest.h)
    message(FATAL_ERROR "doctest.h not found in ${NIMBRA_DOCTEST_HEADERS}: install doctest-dev")
endif()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doctest-include)
file(CREATE_LINK ${NIMBRA_DOCTEST_HEADERS} ${CMAKE_BINARY_DIR}/doctest-include/doctest SYMBOLIC)
add_library(doctest_for_target INTERFACE)
target_include_directories(doctest_for_target SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/doctest-include)
# No threads or signals on the device. The programs that use it are built
# with C++ exceptions (a failed REQUIRE ends its case by throwing); the kernel
# and the libraries are not.
target_compile_definitions(doctest_for_target INTERFACE
    DOCTEST_CONFIG_NO_MULTITHREADING DOCTEST_CONFIG_NO_POSIX_SIGNALS)
target_compile_options(doctest_for_target INTERFACE -fexceptions)
add_library(doctest::doctest ALIAS doctest_for_target)

# strdup, posix_memalign and the other POSIX names of newlib, as glibc gives them.
add_compile_definitions(_DEFAULT_SOURCE)

add_subdirectory(NimbraKernel)
add_subdirectory(Platforms/platform-mps2-an385)
include(cmake/freertos_kernel.cmake)
add_subdirectory(Modules/service-module)
add_subdirectory(Tests/service-module)
include(cmake/nimbra_board.cmake)
add_subdirectory(Boards/mps2-an385)
add_subdirectory(bench/footprint)

# Every public header, compiled as C after newlib's <errno.h> (which declares
# its own error_t), with the project's warnings: users' C units on the device.
set(NIMBRA_DEVICE_HEADER_UNIT ${CMAKE_BINARY_DIR}/device_c_headers.c)
set(unit_text "/* Generated: every public header of the kernel and the service module. */\n#include <errno.h>\n")
foreach(include_dir NimbraKernel/include Modules/service-module/include)
    file(GLOB_RECURSE headers RELATIVE ${PROJECT_SOURCE_DIR}/${include_dir} CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/${include_dir}/*.h)
    list(SORT headers)
    foreach(header ${headers})
        string(APPEND unit_text "#include <${header}>\n")
    endforeach()
endforeach()
file(CONFIGURE OUTPUT ${NIMBRA_DEVICE_HEADER_UNIT} CONTENT "${unit_text}")
add_library(device_c_headers OBJECT ${NIMBRA_DEVICE_HEADER_UNIT})
target_link_libraries(device_c_headers PRIVATE service_module)
