# The DOS program's system-level tests in DOSBox, built with the DOS
# build's own functions (targets/dos.cmake).

# dos/CRITTEST.COM runs the critical-error entry on frames built by hand,
# linked with the objects of UNFLAG.COM's build.
set(crit_objects)
dos_object(${CMAKE_CURRENT_LIST_DIR}/crit_test.S crit_objects)
dos_com(${dos_dir}/CRITTEST.COM ${crit_objects} ${dos_dir}/platform/dos/services.cpp.o
  ${dos_dir}/platform/dos/critical.S.o)

# dos/LOWMEM.COM runs UNFLAG.COM as a child in a memory block of a chosen
# size, to test the start-up's refusal of less than 64 KB.
set(lowmem_objects)
dos_object(${CMAKE_CURRENT_LIST_DIR}/lowmem_test.S lowmem_objects)
dos_com(${dos_dir}/LOWMEM.COM ${lowmem_objects})

add_custom_target(unflag_dos_tests ALL DEPENDS ${dos_dir}/CRITTEST.COM ${dos_dir}/LOWMEM.COM)
# The objects that CRITTEST.COM shares are made by the program's build.
add_dependencies(unflag_dos_tests unflag_dos)

add_test(NAME dos_critical_entry
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/crit_test.sh ${CMAKE_BINARY_DIR})
add_test(NAME dos_startup_low_memory
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/lowmem_test.sh ${CMAKE_BINARY_DIR})
