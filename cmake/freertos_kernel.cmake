# Builds against a FreeRTOS kernel tree given by NIMBRA_FREERTOS_KERNEL_PATH
# instead of the host RTOS: its own CMake support, its POSIX port, heap_4 and
# the POSIX platform's FreeRTOSConfig.h. The tree stays where the user keeps it.
# A device build sets the port, its source, the configuration directory and
# the library with the RTOS hooks before including this file.
if(NOT NIMBRA_FREERTOS_PORT)
    set(NIMBRA_FREERTOS_PORT GCC_POSIX)
    set(NIMBRA_FREERTOS_PORT_SOURCE portable/ThirdParty/GCC/Posix/port.c)
    set(NIMBRA_FREERTOS_CONFIG_DIR ${PROJECT_SOURCE_DIR}/Platforms/platform-posix/source)
    set(NIMBRA_FREERTOS_HOOKS platform_posix_rtos Threads::Threads)
endif()
get_filename_component(NIMBRA_FREERTOS_KERNEL_DIR "${NIMBRA_FREERTOS_KERNEL_PATH}" ABSOLUTE)
set(NIMBRA_FREERTOS_KERNEL_FILES
    tasks.c
    include/FreeRTOS.h
    CMakeLists.txt
    portable/MemMang/heap_4.c
    ${NIMBRA_FREERTOS_PORT_SOURCE})
foreach(file ${NIMBRA_FREERTOS_KERNEL_FILES})
    if(NOT EXISTS "${NIMBRA_FREERTOS_KERNEL_DIR}/${file}")
        message(FATAL_ERROR
            "NIMBRA_FREERTOS_KERNEL_PATH is \"${NIMBRA_FREERTOS_KERNEL_PATH}\", which holds no FreeRTOS kernel "
            "with its ${NIMBRA_FREERTOS_PORT} port: ${NIMBRA_FREERTOS_KERNEL_DIR}/${file} is missing. "
            "Give the top directory of a FreeRTOS kernel tree (the one with tasks.c and include/FreeRTOS.h), "
            "or leave the option empty to build on the host RTOS.")
    endif()
endforeach()
message(STATUS "Building against the FreeRTOS kernel in ${NIMBRA_FREERTOS_KERNEL_DIR}")

# The kernel tree's CMake support reads its configuration from this target.
add_library(freertos_config INTERFACE)
target_include_directories(freertos_config SYSTEM INTERFACE ${NIMBRA_FREERTOS_CONFIG_DIR})
set(FREERTOS_PORT ${NIMBRA_FREERTOS_PORT} CACHE STRING "FreeRTOS port" FORCE)
set(FREERTOS_HEAP 4 CACHE STRING "FreeRTOS heap implementation" FORCE)
add_subdirectory(${NIMBRA_FREERTOS_KERNEL_DIR} ${CMAKE_BINARY_DIR}/freertos-kernel EXCLUDE_FROM_ALL)

# The kernel's own sources are not held to this project's warning settings.
target_compile_options(freertos_kernel PRIVATE -w)
target_compile_options(freertos_kernel_port PRIVATE -w)
# Its assertions call the platform's hook.
target_link_libraries(freertos_kernel PUBLIC ${NIMBRA_FREERTOS_HOOKS})

add_library(nimbra_rtos INTERFACE)
target_link_libraries(nimbra_rtos INTERFACE freertos_kernel)

# The RTOS headers alone, for programs that bring their own RTOS functions.
add_library(nimbra_rtos_headers INTERFACE)
target_link_libraries(nimbra_rtos_headers INTERFACE freertos_kernel_include freertos_kernel_port_headers)
