# End-to-end tests: the real programs through scripts/run, one CTest test
# per module and target.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB UNFLAG_E2E_MODULES RELATIVE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
# Wine makes its prefix on the first run; do that once, before the tests
# that run in parallel.
add_test(NAME e2e_windows_prefix
  COMMAND sh -c "cd \"$0\" && ${CMAKE_SOURCE_DIR}/scripts/run windows >/dev/null; test $? -eq 6" ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_windows_prefix PROPERTIES
  ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR}" FIXTURES_SETUP wine_prefix TIMEOUT 600)

# HOLDOPEN.EXE holds a file open for writing while UNFLAGN.EXE runs.
if(UNFLAG_MINGW_CXX)
  set(holdopen_exe ${CMAKE_BINARY_DIR}/HOLDOPEN.EXE)
  add_custom_command(OUTPUT ${holdopen_exe}
    COMMAND ${UNFLAG_MINGW_CXX} -x c -Os -Wall -Wextra -ffreestanding -nostdlib
            -nostartfiles -e _hold_start -Wl,--subsystem,console
            ${CMAKE_CURRENT_LIST_DIR}/hold_open.c -lkernel32 -o ${holdopen_exe}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/hold_open.c
    COMMENT "Building HOLDOPEN.EXE"
    VERBATIM)
  add_custom_target(holdopen ALL DEPENDS ${holdopen_exe})
endif()

foreach(target dos os2 windows)
  foreach(module ${UNFLAG_E2E_MODULES})
    string(REPLACE ".py" "" name ${module})
    add_test(NAME e2e_${target}_${name}
      COMMAND ${Python3_EXECUTABLE} -m unittest -v ${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(e2e_${target}_${name} PROPERTIES
      ENVIRONMENT "UNFLAG_TARGET=${target};UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1"
      TIMEOUT 1800)
    if(target STREQUAL "windows")
      set_tests_properties(e2e_${target}_${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
    endif()
  endforeach()
endforeach()
