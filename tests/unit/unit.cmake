# Host unit tests: the same sources at both int widths, each over the
# in-memory system of tests/fake/.
set(UNIT_SOURCES
  ${CMAKE_SOURCE_DIR}/tests/fake/fake_sys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_lines_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flag_paths_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/busy_flag_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/args_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_driver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_test.cpp)

foreach(bits 16 32)
  add_executable(unit${bits} ${UNIT_SOURCES})
  target_include_directories(unit${bits} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(unit${bits} PRIVATE unflag_core${bits} GTest::gtest_main)
  gtest_discover_tests(unit${bits} TEST_PREFIX "unit${bits}." DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS sanitize)
  add_dependencies(sanitized unit${bits})
endforeach()
