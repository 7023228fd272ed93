# Wine makes its prefix on the first run; do that once, before the tests
# that run in parallel: every test of the target windows waits for it.
add_test(NAME windows_prefix
  COMMAND sh -c "cd \"$0\" && ${CMAKE_SOURCE_DIR}/scripts/run windows >/dev/null; test $? -eq 6" ${CMAKE_BINARY_DIR})
set_tests_properties(windows_prefix PROPERTIES
  ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR}" FIXTURES_SETUP wine_prefix TIMEOUT 600)
set(unflag_target_properties_windows FIXTURES_REQUIRED wine_prefix)

# Windows helpers of the end-to-end tests, built as UNFLAGN.EXE is (its own
# entry point, KERNEL32 its only import): HOLDOPEN.EXE holds a file open
# for writing while UNFLAGN.EXE runs; FEEDPIPE.EXE gives it a session flag
# file through a pipe that breaks after a number of bytes; MANYARGS.EXE
# starts it with the longest command lines that Windows passes; RAWLINE.EXE
# starts it with a command line given byte for byte.  FAULT.EXE ends by an
# access violation, for the runner's test.
set(windows_test_dir ${CMAKE_BINARY_DIR}/tests/windows)
windows_program(holdopen ${CMAKE_BINARY_DIR}/HOLDOPEN.EXE DIR ${windows_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hold_open.cpp)
windows_program(feedpipe ${CMAKE_BINARY_DIR}/FEEDPIPE.EXE DIR ${windows_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/feed_pipe.cpp)
windows_program(manyargs ${CMAKE_BINARY_DIR}/MANYARGS.EXE DIR ${windows_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/many_args.cpp)
windows_program(rawline ${CMAKE_BINARY_DIR}/RAWLINE.EXE DIR ${windows_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/raw_line.cpp)
windows_program(fault ${CMAKE_BINARY_DIR}/FAULT.EXE DIR ${windows_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fault.cpp)

# The Windows runner in a sysop's tree: what it hands back, and when 125.
if(UNFLAG_MINGW)
  add_test(NAME windows_runner
    COMMAND ${Python3_EXECUTABLE} -m unittest -v runner_test
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(windows_runner PROPERTIES
    ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1"
    FIXTURES_REQUIRED wine_prefix TIMEOUT 600)
endif()
