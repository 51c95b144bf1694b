# Run by ctest (see SuiteTests.cmake): lists the program's tests and adds one test per suite.
# Reads VINTARO_SUITE_COMMAND, _WORKING_DIRECTORY, _TIMEOUT, _DESKTOP, _ALONE, _LONG and
# _PROPERTIES, and the environment's VINTARO_RERUN_FILTERS.

cmake_policy (PUSH)
cmake_policy (VERSION 3.22)

execute_process (COMMAND ${VINTARO_SUITE_COMMAND} --gtest_list_tests
    WORKING_DIRECTORY "${VINTARO_SUITE_WORKING_DIRECTORY}"
    TIMEOUT 120
    RESULT_VARIABLE listed
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors)
if (NOT listed EQUAL 0)
    message (FATAL_ERROR "Listing the tests of ${VINTARO_SUITE_COMMAND} failed (${listed}):\n${listing}\n${listing_errors}")
endif()

string (REPLACE "\r" "" listing "${listing}")
string (REPLACE ";" "\\;" listing "${listing}")
string (REPLACE "\n" ";" lines "${listing}")
# "Suite." lines, each followed by "  Test" lines.
set (suites)
foreach (line IN LISTS lines)
    if (line MATCHES "^([A-Za-z0-9_]+)\\.$")
        set (suite "${CMAKE_MATCH_1}")
        list (APPEND suites "${suite}")
        set ("tests_of_${suite}")
    elseif (line MATCHES "^  ([A-Za-z0-9_]+)")
        list (APPEND "tests_of_${suite}" "${suite}.${CMAKE_MATCH_1}")
    endif()
endforeach()
if (NOT suites)
    message (FATAL_ERROR "${VINTARO_SUITE_COMMAND} listed no tests:\n${listing}")
endif()

string (REPLACE ":" ";" desktop "${VINTARO_SUITE_DESKTOP}")
string (REPLACE ":" ";" alone "${VINTARO_SUITE_ALONE}")
string (REPLACE ":" ";" long "${VINTARO_SUITE_LONG}")
# The desktop tests say so: the others put their windows on the side display, when there is one
# (scripts/wine-lane-run.sh).
set (desktop_properties RESOURCE_LOCK desktop COST 1000 ENVIRONMENT VINTARO_DESKTOP_TEST=1)

# When scripts/ctest-run.sh runs failed suites again it names the tests that failed in each
# (VINTARO_RERUN_FILTERS: a file of "<ctest test> <filter>" lines): only those run again.
set (rerun_filters)
if (DEFINED ENV{VINTARO_RERUN_FILTERS} AND EXISTS "$ENV{VINTARO_RERUN_FILTERS}")
    file (STRINGS "$ENV{VINTARO_RERUN_FILTERS}" rerun_filters)
endif()

function (vintaro_suite_test name filter)
    foreach (line IN LISTS rerun_filters)
        if (line MATCHES "^([^ ]+) ([A-Za-z0-9_]+\\.[A-Za-z0-9_.:]+)$" AND CMAKE_MATCH_1 STREQUAL name)
            set (filter "${CMAKE_MATCH_2}")
        endif()
    endforeach()
    add_test ("${name}" ${VINTARO_SUITE_COMMAND} "--gtest_filter=${filter}")
    set_tests_properties ("${name}" PROPERTIES
        WORKING_DIRECTORY "${VINTARO_SUITE_WORKING_DIRECTORY}"
        TIMEOUT "${VINTARO_SUITE_TIMEOUT}"
        ${VINTARO_SUITE_PROPERTIES} ${ARGN})
endfunction()

foreach (suite IN LISTS suites)
    set (suite_properties)
    if ("${suite}.*" IN_LIST desktop)
        set (suite_properties ${desktop_properties})
    elseif ("${suite}.*" IN_LIST long)
        set (suite_properties COST 500)
    endif()
    # Single tests named in either list run in a program of their own, and so does each test of
    # a suite named whole in ALONE.
    if ("${suite}.*" IN_LIST alone)
        foreach (test IN LISTS "tests_of_${suite}")
            vintaro_suite_test ("${test}" "${test}" ${suite_properties})
        endforeach()
        continue()
    endif()
    set (own)
    foreach (test IN LISTS desktop alone)
        if (test MATCHES "^${suite}\\.[A-Za-z0-9_]+$" AND NOT test IN_LIST own)
            set (test_properties ${suite_properties})
            if (test IN_LIST desktop)
                set (test_properties ${desktop_properties})
            endif()
            vintaro_suite_test ("${test}" "${test}" ${test_properties})
            list (APPEND own "${test}")
        endif()
    endforeach()
    if (own)
        list (JOIN own ":" own)
        vintaro_suite_test ("${suite}" "${suite}.*-${own}" ${suite_properties})
    else()
        vintaro_suite_test ("${suite}" "${suite}.*" ${suite_properties})
    endif()
endforeach()

cmake_policy (POP)
