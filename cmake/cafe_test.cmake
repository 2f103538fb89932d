# SPDX-License-Identifier: GPL-3.0-or-later
# cafe_add_test(NAME [POSTGRES|BOTH_ENGINES] SOURCES file... LIBS target...): one Qt Test
# executable registered with CTest. Each test program pins its own time zone (UTC+3:30, no daylight saving) and the
# offscreen platform before main (tests/support/pinned_environment.cpp), so it behaves the same
# when run directly as under CTest. POSTGRES runs it with the throw-away server of
# cafe_add_postgres_fixture() up; the test finds it through CAFE_TEST_POSTGRES_INFO
# (tests/support/postgres_server.h). BOTH_ENGINES registers the program twice: NAME on SQLite
# files and NAME_postgres, run with CAFE_TEST_ENGINE=postgres, whose TestEnvironment makes a fresh
# database on that server instead.
set(CAFE_POSTGRES_INFO "${CMAKE_BINARY_DIR}/test-postgres.info")

function(cafe_add_test name)
    cmake_parse_arguments(ARG "POSTGRES;BOTH_ENGINES" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} cafe_test_support cafe_test_environment Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set(environment "CAFE_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
    if(ARG_POSTGRES)
        list(APPEND environment "CAFE_TEST_POSTGRES_INFO=${CAFE_POSTGRES_INFO}")
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED postgres_server)
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${environment}"
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    if(ARG_BOTH_ENGINES)
        add_test(NAME ${name}_postgres COMMAND ${name})
        set_tests_properties(${name}_postgres PROPERTIES
            ENVIRONMENT "${environment};CAFE_TEST_ENGINE=postgres;CAFE_TEST_POSTGRES_INFO=${CAFE_POSTGRES_INFO}"
            FIXTURES_REQUIRED postgres_server
            WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    endif()
endfunction()

# The server is started once before the first test that needs it and stopped after the last.
function(cafe_add_postgres_fixture)
    set(script "${PROJECT_SOURCE_DIR}/tests/support/postgres-server")
    add_test(NAME postgres_server_start COMMAND bash ${script} start ${CAFE_POSTGRES_INFO})
    add_test(NAME postgres_server_stop COMMAND bash ${script} stop ${CAFE_POSTGRES_INFO})
    set_tests_properties(postgres_server_start PROPERTIES FIXTURES_SETUP postgres_server)
    set_tests_properties(postgres_server_stop PROPERTIES FIXTURES_CLEANUP postgres_server)
endfunction()
