# The DOS program's system-level tests in DOSBox, their programs built as
# UNFLAG.COM is.  Their objects go to a folder of their own, so that no
# object is made by two targets; the programs go beside UNFLAG.COM's ELF.
set(dos_test_dir ${CMAKE_BINARY_DIR}/tests/dos)
set(dos_out ${CMAKE_BINARY_DIR}/dos)
set(dos_src ${CMAKE_SOURCE_DIR}/platform/dos)

# CRITTEST.COM runs the critical-error entry on frames built by hand,
# linked with the DOS system layer and the critical-error entry that
# UNFLAG.COM has.
dos_program(dos_crittest ${dos_out}/CRITTEST.COM DIR ${dos_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/crit_test.S ${dos_src}/system.cpp
    ${dos_src}/critical.S)

# LOWMEM.COM runs UNFLAG.COM as a child in a memory block of a chosen
# size, to test the start-up's refusal of less than 64 KB.
dos_program(dos_lowmem ${dos_out}/LOWMEM.COM DIR ${dos_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lowmem_test.S)

# ATTRTEST.COM runs UNFLAG.COM as a child and counts the calls that would
# set a file's attributes.
dos_program(dos_attrtest ${dos_out}/ATTRTEST.COM DIR ${dos_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/attr_test.S)

# READFAIL.COM runs UNFLAG.COM as a child and makes its reads of a file
# fail from byte 512 on (the end-to-end tests' read error on DOS).
dos_program(dos_readfail ${dos_out}/READFAIL.COM DIR ${dos_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/readfail_test.S)

# EXECRAW.COM runs UNFLAG.COM as a child with a command tail and an
# environment block taken byte for byte from a file, and with the current
# directories and drive that it is given.
dos_program(dos_execraw ${dos_out}/EXECRAW.COM DIR ${dos_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/execraw.S)

# CALLS.COM makes the file calls of its command tail, one by one, and
# writes what each answered: what the runner's DOS answers and keeps.
dos_program(dos_calls ${dos_out}/CALLS.COM DIR ${dos_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/calls_test.S)

# RUNTEST.COM writes the command tail and environment that it was given,
# and waits for a test that acts in the tree meanwhile.
dos_program(dos_runtest ${dos_out}/RUNTEST.COM DIR ${dos_test_dir}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runner_test.S)

add_test(NAME dos_critical_entry
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/crit_test.sh ${CMAKE_BINARY_DIR})
add_test(NAME dos_startup_low_memory
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/lowmem_test.sh ${CMAKE_BINARY_DIR})
# The processor check of the start-up: 8086 code up to it, and the
# refusal of a copy made to take it (under LOWMEM.COM).
add_test(NAME dos_startup_old_processor
  COMMAND ${Python3_EXECUTABLE} -m unittest -v old_cpu_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(dos_startup_old_processor PROPERTIES
  ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
# The runner in a sysop's folder: what it does when a step of its own
# fails, and the tree it leaves.
add_test(NAME dos_runner_tree
  COMMAND ${Python3_EXECUTABLE} -m unittest -v runner_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(dos_runner_tree PROPERTIES
  ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
# What TRUEDOS.COM answers where DOSBox answers otherwise than DOS, what
# of it reaches the tree, and the trace of the program's calls.
add_test(NAME dos_runner_watch
  COMMAND ${Python3_EXECUTABLE} -m unittest -v watch_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(dos_runner_watch PROPERTIES
  ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
