# The OS/2 system layer on the DOSCALLS on POSIX, the start-up of the real
# program both ways, and the LX files.  Both OS/2 targets are host code on
# those DOSCALLS: scripts/test runs their end-to-end tests again under the
# sanitizers, and so the tests here labelled "sanitize".
list(APPEND UNFLAG_SANITIZED_TARGETS os2 unflag2)
add_executable(os2_system_layer_test
  ${CMAKE_CURRENT_LIST_DIR}/system_layer_test.cpp
  $<TARGET_OBJECTS:unflag_os2_system>
  $<TARGET_OBJECTS:os2linux_doscalls>)
target_include_directories(os2_system_layer_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(os2_system_layer_test PRIVATE unflag_core32 GTest::gtest_main)
gtest_discover_tests(os2_system_layer_test TEST_PREFIX "os2." DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS sanitize)

add_test(NAME os2_runner
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/runner_test.sh ${CMAKE_BINARY_DIR})
add_test(NAME os2_startup
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/startup_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(os2_startup PROPERTIES LABELS sanitize)

# The LX files read without the binder's help, on UNFLAG2.EXE and on small
# programs made to catch the binder's faults: STRADDLE.EXE, whose fixups
# run across page boundaries, and ELFs that the binder must refuse.  For
# the loader's test, RETURNS.EXE returns from its entry, CALLS.EXE calls
# DOSCALLS on a small stack and TRAPS.EXE traps as its argument says;
# POINTERS.EXE hands a DOSCALL the bad pointer that its argument says.
set(lx_fixtures ${CMAKE_BINARY_DIR}/tests/os2)
foreach(program straddle returns calls traps pointers)
  string(TOUPPER ${program} module)
  os2_program(lx_${program} ${lx_fixtures}/${module}.EXE DIR ${lx_fixtures} MODULE ${module}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${program}.S)
endforeach()
foreach(case undefined pc16 cross_object)
  string(TOUPPER ${case} define)
  os2_program(lx_refused_${case} ${lx_fixtures}/refused_${case}.elf UNBOUND
    DIR ${lx_fixtures}/refused_${case} DEFINES ${define}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/refused.S)
endforeach()

# The second test runs the DOS stub in DOSBox; it is skipped without DOSBox.
# The third runs the files on the LX loader, and broken copies of
# UNFLAG2.EXE that it must refuse.
foreach(test structure:lx_structure_test.Structure,lx_structure_test.Refusals
    runs:lx_structure_test.DosStub loader:loader_test)
  string(REPLACE ":" ";" parts ${test})
  list(GET parts 0 name)
  list(GET parts 1 classes)
  string(REPLACE "," ";" classes ${classes})
  add_test(NAME lx_${name}
    COMMAND ${Python3_EXECUTABLE} -m unittest -v ${classes}
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(lx_${name} PROPERTIES
    ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1"
    SKIP_REGULAR_EXPRESSION "skipped '")
endforeach()
set_tests_properties(lx_loader PROPERTIES LABELS sanitize)

# The DOSCALLS on POSIX on real trees, through scripts/run on both OS/2
# targets: names that would lead off their drive, devices, FIFOs, colons,
# an output that takes nothing, a terminal as standard output, the trace,
# and the program's bad pointers.
add_test(NAME os2_doscalls
  COMMAND ${Python3_EXECUTABLE} -m unittest -v doscalls_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(os2_doscalls PROPERTIES
  ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1" LABELS sanitize)

# The holder of the end-to-end tests: keeps a file open through the same
# DOSCALLS on POSIX, as another process would on OS/2.
add_executable(os2_hold_open ${CMAKE_CURRENT_LIST_DIR}/hold_open.cpp
  $<TARGET_OBJECTS:unflag_os2_system> $<TARGET_OBJECTS:os2linux_doscalls>)
target_link_libraries(os2_hold_open PRIVATE unflag_core32)
set_target_properties(os2_hold_open PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Both OS/2 runners in a sysop's tree: the program's own answers where the
# run's world differs from OS/2's, 125 and one line where a step of the
# runner's fails.
add_test(NAME os2_runner_cases
  COMMAND ${Python3_EXECUTABLE} -m unittest -v runner_cases_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(os2_runner_cases PROPERTIES
  ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")

# What the tests labelled "sanitize" run, for the sanitizers' build.
add_dependencies(sanitized os2_system_layer_test os2_hold_open unflag_os2
  lx_straddle lx_returns lx_calls lx_traps lx_pointers)
