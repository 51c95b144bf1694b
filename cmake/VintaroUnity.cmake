# Unity batches: a target's sources compiled a few at a time, each batch one translation unit,
# so the framework's headers (and the precompiled header holding them) are read once per batch
# instead of once per source.
#
#   vintaro_unity_batches (<target> <size> SOURCES <source>... [PLATFORM <source>...]
#                          [ALONE <source>...])
#
# SOURCES go in batches of <size>. Sources in a native/ folder, and those named in PLATFORM
# (sources including the system's own headers, whose macros must not reach a portable source
# after them), go in batches of their own. ALONE sources (those that use a whole namespace,
# which would reach the sources after them) are compiled alone. Must be called from the folder
# that defines the target: a source's batch is a property of the source in that folder.
function (vintaro_unity_batches target size)
    cmake_parse_arguments (PARSE_ARGV 2 arg "" "" "SOURCES;PLATFORM;ALONE")
    set (portable ${arg_SOURCES})
    if (arg_ALONE OR arg_PLATFORM)
        list (REMOVE_ITEM portable ${arg_ALONE} ${arg_PLATFORM})
    endif()
    set (platform ${portable})
    list (FILTER platform INCLUDE REGEX "(^|/)native/")
    list (FILTER portable EXCLUDE REGEX "(^|/)native/")
    list (APPEND platform ${arg_PLATFORM})
    if (arg_ALONE)
        list (REMOVE_ITEM platform ${arg_ALONE})
    endif()
    set_target_properties (${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    vintaro_assign_unity_groups ("${target}" "${size}" "${portable}")
    vintaro_assign_unity_groups ("${target}_platform" "${size}" "${platform}")
endfunction()

function (vintaro_assign_unity_groups prefix size sources)
    set (index 0)
    foreach (source IN LISTS sources)
        math (EXPR batch "${index} / ${size}")
        set_source_files_properties ("${source}" PROPERTIES UNITY_GROUP "${prefix}_${batch}")
        math (EXPR index "${index} + 1")
    endforeach()
endfunction()
