# End-to-end tests: the real programs through scripts/run, one CTest test
# per module and target (targets/targets.txt).  os2 is UNFLAG2.EXE on the
# LX loader, unflag2 the host build, the same OS/2 system layer linked with
# the same DOSCALLS on POSIX.
file(GLOB UNFLAG_E2E_MODULES RELATIVE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/test_*.py)

# unflag_target_test(TARGET NAME ENV TIMEOUT ARG...): add_test(NAME NAME
# ARG...) of a test that runs the program of TARGET (a target of
# scripts/run).  Its environment is UNFLAG_TARGET=TARGET and the list ENV;
# it also takes the properties unflag_target_properties_TARGET, which the
# tests of TARGET's system set (such as a fixture that its runner needs
# first).
function(unflag_target_test target name env timeout)
  add_test(NAME ${name} ${ARGN})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "UNFLAG_TARGET=${target};${env}" TIMEOUT ${timeout}
    ${unflag_target_properties_${target}})
endfunction()

# The targets in UNFLAG_SANITIZED_TARGETS (host code, which the tests of
# their system name) run these again under the sanitizers (scripts/test).
foreach(target ${UNFLAG_TARGETS})
  foreach(module ${UNFLAG_E2E_MODULES})
    string(REPLACE ".py" "" name ${module})
    unflag_target_test(${target} e2e_${target}_${name}
      "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1" 1800
      COMMAND ${Python3_EXECUTABLE} -m unittest -v ${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    if(target IN_LIST UNFLAG_SANITIZED_TARGETS)
      set_property(TEST e2e_${target}_${name} APPEND PROPERTY LABELS sanitize)
    endif()
  endforeach()
endforeach()

# The call check itself, on traces written by hand: each fault it must name.
add_test(NAME e2e_call_check
  COMMAND ${Python3_EXECUTABLE} -m unittest -v calls_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(e2e_call_check PROPERTIES ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
