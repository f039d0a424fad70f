# nimbra_add_board(NAME <name> DTS <file> [OVERLAYS <file>...] [BINDINGS <dir>...]
#                  [INCLUDES <dir>...] [LIBRARIES <target>...])
#
# Makes the static library <name> from a board's devicetree: at build time
# the board file and its overlays (applied in the order given) go through the
# C preprocessor and dtc, the generator checks every node against the
# bindings (the given directories first, then Nimbra's own) and writes
# <name>.h and <name>.cpp into the build folder, with the lists kernel_init
# takes: <name>_modules and <name>_devices. A mistake in the board stops the
# build at its file and line. The library links LIBRARIES, the drivers'
# libraries (by default the POSIX platform's). The compiled tree is kept
# beside the sources as <name>.dtb; the target's property NIMBRA_BOARD_DTB
# names it.
#
# The generator runs on Debian's /usr/bin/python3 with python3-libfdt and
# python3-yaml (scripts/setup.sh installs them, with device-tree-compiler).
include_guard(GLOBAL)

# NIMBRA_DTS_DIR: the generator, the bindings and the shared .dtsi files;
# NIMBRA_BOARDS_DIR: the boards (<board>/<board>.dts), for overlays on them.
# The installed package sets both before it includes this file.
if(NOT NIMBRA_DTS_DIR)
    get_filename_component(NIMBRA_DTS_DIR "${CMAKE_CURRENT_LIST_DIR}/../dts" ABSOLUTE)
    get_filename_component(NIMBRA_BOARDS_DIR "${CMAKE_CURRENT_LIST_DIR}/../Boards" ABSOLUTE)
endif()

# The tools are looked for on the first nimbra_add_board, so that a project
# that uses no board needs none of them.
function(_nimbra_find_board_tools)
    if(NIMBRA_BOARD_PYTHON AND NIMBRA_DTC AND NIMBRA_DTS_CPP)
        return()
    endif()
    # The pyenv or venv python3 that may come first on PATH lacks libfdt.
    if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
        set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python 3 with libfdt and yaml")
    endif()
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import libfdt, yaml"
        RESULT_VARIABLE modules_missing OUTPUT_QUIET ERROR_QUIET)
    if(modules_missing)
        message(FATAL_ERROR "${Python3_EXECUTABLE} cannot import libfdt and yaml, which the board generator needs: "
            "install python3-libfdt and python3-yaml (scripts/setup.sh does), or set Python3_EXECUTABLE")
    endif()
    set(NIMBRA_BOARD_PYTHON ${Python3_EXECUTABLE} CACHE FILEPATH "Python 3 that runs the board generator")
    find_program(NIMBRA_DTC dtc)
    find_program(NIMBRA_DTS_CPP cpp)
    if(NOT NIMBRA_DTC OR NOT NIMBRA_DTS_CPP)
        message(FATAL_ERROR "The board generator needs dtc (device-tree-compiler) and cpp; scripts/setup.sh installs them")
    endif()
endfunction()

function(nimbra_add_board)
    cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME;DTS" "OVERLAYS;BINDINGS;INCLUDES;LIBRARIES")
    if(NOT ARG_NAME OR NOT ARG_DTS)
        message(FATAL_ERROR "nimbra_add_board needs NAME and DTS")
    endif()
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "nimbra_add_board: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    _nimbra_find_board_tools()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME})
    set(command ${NIMBRA_BOARD_PYTHON} ${NIMBRA_DTS_DIR}/dtgen --name ${ARG_NAME} --out-dir ${out}
        --source-root ${CMAKE_SOURCE_DIR} --cpp ${NIMBRA_DTS_CPP} --dtc ${NIMBRA_DTC}
        --depfile-target ${out}/${ARG_NAME}.cpp)
    get_filename_component(dts ${ARG_DTS} ABSOLUTE)
    list(APPEND command --dts ${dts})
    set(inputs ${dts})
    foreach(overlay ${ARG_OVERLAYS})
        get_filename_component(overlay ${overlay} ABSOLUTE)
        list(APPEND command --overlay ${overlay})
        list(APPEND inputs ${overlay})
    endforeach()
    set(binding_dirs ${ARG_BINDINGS} ${NIMBRA_DTS_DIR}/bindings)
    foreach(dir ${ARG_BINDINGS})
        get_filename_component(dir ${dir} ABSOLUTE)
        list(APPEND command --bindings ${dir})
    endforeach()
    foreach(dir ${ARG_INCLUDES})
        get_filename_component(dir ${dir} ABSOLUTE)
        list(APPEND command --include ${dir})
    endforeach()
    foreach(dir ${binding_dirs})
        get_filename_component(dir ${dir} ABSOLUTE)
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.yaml)
        list(APPEND inputs ${found})
    endforeach()
    file(GLOB generator CONFIGURE_DEPENDS ${NIMBRA_DTS_DIR}/dtgen/*.py)
    add_custom_command(
        OUTPUT ${out}/${ARG_NAME}.cpp ${out}/${ARG_NAME}.h ${out}/${ARG_NAME}.dtb
        COMMAND ${command}
        DEPENDS ${inputs} ${generator}
        DEPFILE ${out}/${ARG_NAME}.cpp.d
        COMMENT "Generating board ${ARG_NAME} from ${ARG_DTS}"
        VERBATIM)
    add_library(${ARG_NAME} STATIC ${out}/${ARG_NAME}.cpp ${out}/${ARG_NAME}.h)
    target_include_directories(${ARG_NAME} PUBLIC ${out})
    if(NOT ARG_LIBRARIES)
        if(TARGET Nimbra::platform_posix)
            set(ARG_LIBRARIES Nimbra::platform_posix)
        else()
            set(ARG_LIBRARIES platform_posix)
        endif()
    endif()
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBRARIES})
    set_target_properties(${ARG_NAME} PROPERTIES NIMBRA_BOARD_DTB ${out}/${ARG_NAME}.dtb)
endfunction()
