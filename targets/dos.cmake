# UNFLAG.COM: the core and the DOS services compiled by the host g++ as
# 16-bit real-mode code (386 instructions, every address an offset in one
# segment), linked flat at 100h and stripped to a bare image.  There is no
# library behind it: the link must leave nothing undefined.
# With the tests, dos/CRITTEST.COM runs the critical-error entry on frames
# built by hand, and dos/LOWMEM.COM runs UNFLAG.COM as a child in a memory
# block of a chosen size, to test the start-up's refusal of less than 64 KB.
set(dos_dir ${CMAKE_BINARY_DIR}/dos)
set(dos_src ${CMAKE_SOURCE_DIR}/platform/dos)

set(dos_compile
  COMPILE g++ -std=c++17 -m16 -march=i386 -Os -fno-pic -fno-pie
    ${UNFLAG_FREESTANDING_FLAGS} -fno-asynchronous-unwind-tables
    -fno-stack-protector -fno-jump-tables -ffunction-sections -fdata-sections
    -nostdlib -DUNFLAG_INT_BITS=16 -I${CMAKE_SOURCE_DIR}
  ASSEMBLE gcc -m32)

# dos_com(<output> <object>...): links the objects, the first one holding
# the entry, into a .COM image.
function(dos_com out)
  get_filename_component(name ${out} NAME_WE)
  set(elf ${dos_dir}/${name}.elf)
  freestanding_link(${out}
    OBJECTS ${ARGN}
    DEPENDS ${dos_src}/com.ld ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dos/check_undefined.cmake
    LINK
      COMMAND ld -m elf_i386 -nostdlib --gc-sections -z noexecstack
        --no-warn-rwx-segments -T ${dos_src}/com.ld -o ${elf} <OBJECTS>
      COMMAND ${CMAKE_COMMAND} -DNM=nm -DELF=${elf}
        -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dos/check_undefined.cmake
      COMMAND objcopy -O binary ${elf} ${out})
endfunction()

freestanding_objects(unflag_objects ${dos_dir} ${dos_compile}
  SOURCES ${dos_src}/start.S ${UNFLAG_CORE_SOURCES} ${dos_src}/services.cpp
    ${dos_src}/start.cpp ${dos_src}/critical.S
    ${CMAKE_CURRENT_LIST_DIR}/dos/program_name.cpp)
dos_com(${CMAKE_BINARY_DIR}/UNFLAG.COM ${unflag_objects})
set(dos_programs ${CMAKE_BINARY_DIR}/UNFLAG.COM)

if(BUILD_TESTING)
  freestanding_objects(crit_objects ${dos_dir} ${dos_compile}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dos/crit_test.S)
  dos_com(${dos_dir}/CRITTEST.COM ${crit_objects} ${dos_dir}/platform/dos/services.cpp.o
    ${dos_dir}/platform/dos/critical.S.o)
  freestanding_objects(lowmem_objects ${dos_dir} ${dos_compile}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dos/lowmem_test.S)
  dos_com(${dos_dir}/LOWMEM.COM ${lowmem_objects})
  list(APPEND dos_programs ${dos_dir}/CRITTEST.COM ${dos_dir}/LOWMEM.COM)

  add_test(NAME dos_critical_entry
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/dos/crit_test.sh ${CMAKE_BINARY_DIR})
  add_test(NAME dos_startup_low_memory
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/dos/lowmem_test.sh ${CMAKE_BINARY_DIR})
endif()

# One target for all of them: the test programs share objects with UNFLAG.COM.
add_custom_target(unflag_dos ALL DEPENDS ${dos_programs})
