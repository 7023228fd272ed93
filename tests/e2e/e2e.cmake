# End-to-end tests: the real programs through scripts/run, one CTest test
# per module and target.  os2 is UNFLAG2.EXE on the LX loader, unflag2
# the host build, the same OS/2 services linked with the same DOSCALLS on POSIX.
file(GLOB UNFLAG_E2E_MODULES RELATIVE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
# Wine makes its prefix on the first run; do that once, before the tests
# that run in parallel.
add_test(NAME e2e_windows_prefix
  COMMAND sh -c "cd \"$0\" && ${CMAKE_SOURCE_DIR}/scripts/run windows >/dev/null; test $? -eq 6" ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_windows_prefix PROPERTIES
  ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR}" FIXTURES_SETUP wine_prefix TIMEOUT 600)

# unflag_target_test(TARGET NAME ENV TIMEOUT ARG...): add_test(NAME NAME
# ARG...) of a test that runs the program of TARGET (a target of
# scripts/run), for windows after the wine prefix is made.  Its
# environment is UNFLAG_TARGET=TARGET and the list ENV.
function(unflag_target_test target name env timeout)
  add_test(NAME ${name} ${ARGN})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "UNFLAG_TARGET=${target};${env}" TIMEOUT ${timeout})
  if(target STREQUAL "windows")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

foreach(target dos os2 unflag2 windows)
  foreach(module ${UNFLAG_E2E_MODULES})
    string(REPLACE ".py" "" name ${module})
    unflag_target_test(${target} e2e_${target}_${name}
      "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1" 1800
      COMMAND ${Python3_EXECUTABLE} -m unittest -v ${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  endforeach()
endforeach()

# The call check itself, on traces written by hand: each fault it must name.
add_test(NAME e2e_call_check
  COMMAND ${Python3_EXECUTABLE} -m unittest -v calls_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(e2e_call_check PROPERTIES ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
