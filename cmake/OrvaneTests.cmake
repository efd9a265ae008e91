# Every test is registered with CTest through orvane_add_test (a Qt Test
# executable) or orvane_register_test (a command), and runs in the one test
# environment below. Included from the top level, so that the tests and the
# benchmarks register the same way whichever folder is added first.

# The environment of every test: offscreen widgets (unless the test brings a
# display server of its own), a fixed language, a configuration and a state
# directory of its own so that no test sees the user's settings or state, a
# session bus that is not there so that none reaches the user's secret store
# (a test that needs a bus starts one of its own), and no chatter from the
# platform plugin.
#   orvane_register_test(NAME COMMAND cmd args... [LABELS ...] [TIMEOUT s]
#                        [ENVIRONMENT VAR=value ...] [OWN_DISPLAY])
function(orvane_register_test name)
    cmake_parse_arguments(ARG "OWN_DISPLAY" "TIMEOUT" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(environment
        LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
        XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/config-home/${name}
        XDG_STATE_HOME=${CMAKE_BINARY_DIR}/tests/state-home/${name}
        DBUS_SESSION_BUS_ADDRESS=unix:path=${CMAKE_BINARY_DIR}/tests/no-session-bus
        QT_LOGGING_RULES=qt.qpa.*=false)
    if(NOT ARG_OWN_DISPLAY)
        list(APPEND environment QT_QPA_PLATFORM=offscreen)
    endif()
    list(APPEND environment ${ARG_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "${environment}")
endfunction()

# A Qt Test executable from SOURCES, linked with the test support and
# LIBRARIES, registered as a test of the same name.
#   orvane_add_test(NAME SOURCES ... [LIBRARIES ...] [LABELS ...] [TIMEOUT s])
function(orvane_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE orvane_test_support Qt6::Test ${ARG_LIBRARIES})
    set(timeout_args)
    if(ARG_TIMEOUT)
        set(timeout_args TIMEOUT ${ARG_TIMEOUT})
    endif()
    orvane_register_test(${name} COMMAND ${name} LABELS ${ARG_LABELS} ${timeout_args})
endfunction()
