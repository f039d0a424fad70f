# Cross toolchain for the Cortex-M3 (mps2-an385): Debian's gcc-arm-none-eabi
# with newlib-nano and the libstdc++ built against newlib.
#
#   cmake -S . -B build/mps2-an385 --toolchain cmake/arm-none-eabi-cortex-m3.cmake \
#         -DNIMBRA_FREERTOS_KERNEL_PATH=/path/to/FreeRTOS-Kernel
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_OBJCOPY arm-none-eabi-objcopy CACHE FILEPATH "objcopy of the cross toolchain")
set(CMAKE_SIZE arm-none-eabi-size CACHE FILEPATH "size of the cross toolchain")

# Test compilations link no startup code of ours: build a library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Every function and object in its own section, so that the linker drops what
# nothing calls; no exceptions or RTTI in C++ (the kernel allocates without
# throwing); newlib-nano's small printf. Function-local statics keep their
# guards (the platform makes them safe across tasks).
set(NIMBRA_CPU_FLAGS "-mcpu=cortex-m3 -mthumb -mfloat-abi=soft")
# Debug information in every build type (it costs no flash): gdb on the ELF.
set(NIMBRA_DEBUG_INFO "-g")
set(NIMBRA_SECTION_FLAGS "-ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${NIMBRA_CPU_FLAGS} ${NIMBRA_DEBUG_INFO} ${NIMBRA_SECTION_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT
    "${NIMBRA_CPU_FLAGS} ${NIMBRA_DEBUG_INFO} ${NIMBRA_SECTION_FLAGS} -fno-exceptions -fno-rtti -fno-unwind-tables")
set(CMAKE_ASM_FLAGS_INIT "${NIMBRA_CPU_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${NIMBRA_CPU_FLAGS} -specs=nano.specs -nostartfiles -Wl,--gc-sections")

# Headers and libraries come from the toolchain only; programs (dtc, python)
# from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH /usr/lib/arm-none-eabi)
