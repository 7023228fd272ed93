# The DOS program's system-level tests in DOSBox, built with the DOS
# build's own steps (targets/dos.cmake).  Their objects go to a folder of
# their own, so that no object is made by two targets.
set(dos_test_dir ${CMAKE_BINARY_DIR}/tests/dos)

# CRITTEST.COM runs the critical-error entry on frames built by hand,
# linked with the services and the entry that UNFLAG.COM has.
freestanding_objects(crit_objects ${dos_test_dir} ${dos_compile}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/crit_test.S ${dos_src}/services.cpp
    ${dos_src}/critical.S)
dos_com(${dos_dir}/CRITTEST.COM ${crit_objects})

# LOWMEM.COM runs UNFLAG.COM as a child in a memory block of a chosen
# size, to test the start-up's refusal of less than 64 KB.
freestanding_objects(lowmem_objects ${dos_test_dir} ${dos_compile}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lowmem_test.S)
dos_com(${dos_dir}/LOWMEM.COM ${lowmem_objects})

# ATTRTEST.COM runs UNFLAG.COM as a child and counts the calls that would
# set a file's attributes.
freestanding_objects(attr_objects ${dos_test_dir} ${dos_compile}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/attr_test.S)
dos_com(${dos_dir}/ATTRTEST.COM ${attr_objects})

# READFAIL.COM runs UNFLAG.COM as a child and makes its reads of a file
# fail from byte 512 on (the end-to-end tests' read error on DOS).
freestanding_objects(readfail_objects ${dos_test_dir} ${dos_compile}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/readfail_test.S)
dos_com(${dos_dir}/READFAIL.COM ${readfail_objects})

# TRUEDOS.COM stays resident under every run of scripts/run-dos and answers
# the calls that DOSBox answers otherwise than DOS.
freestanding_objects(truedos_objects ${dos_test_dir} ${dos_compile}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/truedos.S)
dos_com(${dos_dir}/TRUEDOS.COM ${truedos_objects})

# EXECRAW.COM runs UNFLAG.COM as a child with a command tail and an
# environment block taken byte for byte from a file.
freestanding_objects(execraw_objects ${dos_test_dir} ${dos_compile}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/execraw.S)
dos_com(${dos_dir}/EXECRAW.COM ${execraw_objects})

add_custom_target(unflag_dos_tests ALL
  DEPENDS ${dos_dir}/CRITTEST.COM ${dos_dir}/LOWMEM.COM ${dos_dir}/ATTRTEST.COM
    ${dos_dir}/READFAIL.COM ${dos_dir}/TRUEDOS.COM ${dos_dir}/EXECRAW.COM)

add_test(NAME dos_critical_entry
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/crit_test.sh ${CMAKE_BINARY_DIR})
add_test(NAME dos_startup_low_memory
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/lowmem_test.sh ${CMAKE_BINARY_DIR})
# The processor check of the start-up: 8086 code up to it, and the
# refusal of a copy made to take it (under LOWMEM.COM).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME dos_startup_old_processor
  COMMAND ${Python3_EXECUTABLE} -m unittest -v old_cpu_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(dos_startup_old_processor PROPERTIES
  ENVIRONMENT "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
