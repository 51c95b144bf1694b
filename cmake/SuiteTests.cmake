# One ctest test per GoogleTest suite of a test program, found when ctest runs (the program
# may only run under an emulator). Used where starting a program is dear: under Wine a start
# costs more than most tests, and a suite's tests share one.
#
#   vintaro_add_suite_tests (<target> TIMEOUT <s> [DESKTOP <filter>] [ALONE <filter>]
#                            [LONG <filter>] [PROPERTIES <name> <value>...])
#
# DESKTOP is a GoogleTest filter ("Suite.*:Other.OneTest") of the tests that use the one
# desktop: a whole suite named there is one desktop test, a single test named there a desktop
# test of its own beside the rest of its suite. Desktop tests take turns (RESOURCE_LOCK desktop)
# and start first (COST 1000). ALONE names tests that need a program of their own
# ("Suite.Test", or "Suite.*" for each test of a suite). LONG names the suites that take
# longest ("Suite.*:..."): they start right after the desktop tests, so none of them is left
# running alone at the end. PROPERTIES go to every test.

set (VINTARO_SUITE_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/AddSuiteTests.cmake")

function (vintaro_add_suite_tests target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "TIMEOUT;DESKTOP;ALONE;LONG" "PROPERTIES")
    set (include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    file (GENERATE OUTPUT "${include_file}" CONTENT
"set (VINTARO_SUITE_COMMAND [==[${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:${target}>]==])
set (VINTARO_SUITE_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set (VINTARO_SUITE_TIMEOUT [==[${arg_TIMEOUT}]==])
set (VINTARO_SUITE_DESKTOP [==[${arg_DESKTOP}]==])
set (VINTARO_SUITE_ALONE [==[${arg_ALONE}]==])
set (VINTARO_SUITE_LONG [==[${arg_LONG}]==])
set (VINTARO_SUITE_PROPERTIES [==[${arg_PROPERTIES}]==])
include ([==[${VINTARO_SUITE_TESTS_SCRIPT}]==])
")
    set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
