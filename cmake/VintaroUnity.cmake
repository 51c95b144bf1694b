# Unity batches: a target's sources compiled a few at a time, each batch one translation unit,
# so the framework's headers (and the precompiled header holding them) are read once per batch
# instead of once per source.
#
#   vintaro_unity_batches (<target> <size> SOURCES <source>... [PLATFORM <source>...])
#
# SOURCES go in batches of <size>. PLATFORM sources (those including the system's own headers,
# whose macros must not reach a portable source after them) go in batches of their own.
# Sources named in neither are compiled alone. Must be called from the folder that defines the
# target: a source's batch is a property of the source in that folder.
function (vintaro_unity_batches target size)
    cmake_parse_arguments (PARSE_ARGV 2 arg "" "" "SOURCES;PLATFORM")
    set_target_properties (${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    vintaro_assign_unity_groups ("${target}" "${size}" "${arg_SOURCES}")
    vintaro_assign_unity_groups ("${target}_platform" "${size}" "${arg_PLATFORM}")
endfunction()

function (vintaro_assign_unity_groups prefix size sources)
    set (index 0)
    foreach (source IN LISTS sources)
        math (EXPR batch "${index} / ${size}")
        set_source_files_properties ("${source}" PROPERTIES UNITY_GROUP "${prefix}_${batch}")
        math (EXPR index "${index} + 1")
    endforeach()
endfunction()
