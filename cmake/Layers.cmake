# Holds a library to its layer: the build of `target` fails when one of its sources includes a
# header of src/ from a folder outside the listed ones, e.g. `quillet_layer(quillet_platform Core
# Platform)`. Call it once the target has all its sources.
function(quillet_layer target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(files "")
    foreach(source IN LISTS sources)
        # Generated sources (the compiled card) are not Quillet's own, and may not exist yet.
        get_source_file_property(generated ${source} TARGET_DIRECTORY ${target} GENERATED)
        if(source MATCHES "\\.(h|cpp)$" AND NOT generated)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
            list(APPEND files ${source})
        endif()
    endforeach()
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.layer-sources)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layer-checked)
    string(REPLACE ";" "\n" lines "${files}")
    file(WRITE ${list_file} "${lines}\n")
    string(REPLACE ";" "," folders "${ARGN}")
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/src -DSOURCES=${list_file}
            -DMAY_INCLUDE=${folders} -DLAYER=${target} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayer.cmake
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${files} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/CheckLayer.cmake
        COMMENT "Checking the includes of ${target}"
        VERBATIM)
    add_custom_target(${target}_layer DEPENDS ${stamp})
    add_dependencies(${target} ${target}_layer)
endfunction()
