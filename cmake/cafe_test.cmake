# SPDX-License-Identifier: GPL-3.0-or-later
# cafe_add_test(NAME SOURCES file... LIBS target...): one Qt Test executable registered with CTest.
# Each test program pins its own time zone (UTC+3:30, no daylight saving) and the offscreen
# platform before main (tests/support/pinned_environment.cpp), so it behaves the same when run
# directly as under CTest.
function(cafe_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} cafe_test_support cafe_test_environment Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "CAFE_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots"
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
