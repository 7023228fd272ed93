# UNFLAG.COM: the core and the DOS services compiled by the host g++ as
# 16-bit real-mode code (386 instructions, every address an offset in one
# segment), linked flat at 100h and stripped to a bare image.  There is no
# library behind it: the link must leave nothing undefined.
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
add_custom_target(unflag_dos ALL DEPENDS ${CMAKE_BINARY_DIR}/UNFLAG.COM)

# The DOS tests (tests/dos) build their programs with the same steps.
foreach(v dos_dir dos_src dos_compile)
  set(${v} ${${v}} PARENT_SCOPE)
endforeach()
