# SPDX-License-Identifier: GPL-3.0-or-later
# cafe_add_test(NAME SOURCES file... LIBS target...): one Qt Test executable registered with CTest.
# Tests run on the offscreen platform in a fixed time zone (UTC+3:30, no daylight saving).
function(cafe_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} cafe_test_support Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=<+0330>-3:30;LANG=C.UTF-8;CAFE_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots"
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
