# lumora_add_test_suites (target TIMEOUT seconds LABELS labels... [EXCLUDE suites...])
#
# Registers one ctest test per GoogleTest suite of a test program, instead of one per test: for
# programs whose every start is costly (a cross-built program starts a whole wine process). The
# suites are found when ctest starts, by running the program with --gtest_list_tests (through the
# cross-build's emulator), so that the program runs only where its tests may run.
#
# A suite whose tests were all skipped is reported as skipped: the program answers 77 then
# (tests/TestMain.cpp). EXCLUDE names suites that the caller registers in a way of its own.

if(NOT DEFINED LUMORA_SUITES_PROGRAM)
    set(lumora_test_suites_script "${CMAKE_CURRENT_LIST_FILE}")

    function(lumora_add_test_suites target)
        cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "LABELS;EXCLUDE")

        set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
        file(GENERATE OUTPUT "${include_file}" CONTENT
"set(LUMORA_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(LUMORA_SUITES_EMULATOR [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
set(LUMORA_SUITES_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(LUMORA_SUITES_TIMEOUT [==[${arg_TIMEOUT}]==])
set(LUMORA_SUITES_LABELS [==[${arg_LABELS}]==])
set(LUMORA_SUITES_EXCLUDE [==[${arg_EXCLUDE}]==])
include([==[${lumora_test_suites_script}]==])
")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
    endfunction()
    return()
endif()

# From here on: ctest, when it reads the tests of the build folder.
execute_process(
    COMMAND ${LUMORA_SUITES_EMULATOR} "${LUMORA_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${LUMORA_SUITES_DIRECTORY}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not list the tests of ${LUMORA_SUITES_PROGRAM} (${result}):\n${listing}${errors}")
endif()

# The listing names each suite on a line of its own ("Suite."), its tests indented below it.
string(REPLACE "\r" "" listing "${listing}")
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_/]*\\." suites "${listing}")
foreach(suite IN LISTS suites)
    string(REGEX REPLACE "^\n|\\.$" "" suite "${suite}")
    list(FIND LUMORA_SUITES_EXCLUDE "${suite}" excluded)
    if(NOT excluded EQUAL -1)
        continue()
    endif()
    add_test("${suite}" ${LUMORA_SUITES_EMULATOR} "${LUMORA_SUITES_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES
        WORKING_DIRECTORY "${LUMORA_SUITES_DIRECTORY}"
        TIMEOUT "${LUMORA_SUITES_TIMEOUT}"
        LABELS "${LUMORA_SUITES_LABELS}"
        SKIP_RETURN_CODE 77)
endforeach()
