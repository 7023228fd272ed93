# dos_program(<build> <output> DIR <directory> SOURCES <source>...)
# The one way a DOS .COM is built, UNFLAG.COM and the DOS tests' programs
# alike: the sources compiled by the host g++ as 16-bit real-mode code (386
# instructions, every address an offset in one segment) into objects under
# <directory>, the first source holding the entry, linked flat at 100h into
# <directory>/<name>.elf and stripped to the bare image <output>.  There is
# no library behind it: the link must leave nothing undefined.  <build>
# makes it with the default build.
function(dos_program build out)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DIR" "SOURCES")
  set(here ${CMAKE_SOURCE_DIR}/targets/dos)
  set(check ${here}/check_undefined.cmake)
  get_filename_component(name ${out} NAME_WE)
  freestanding_objects(objects ${arg_DIR}
    COMPILE g++ -std=c++17 -m16 -march=i386 -Os -fno-pic -fno-pie
      ${UNFLAG_FREESTANDING_FLAGS} -fno-asynchronous-unwind-tables
      -fno-stack-protector -fno-jump-tables -ffunction-sections -fdata-sections
      -nostdlib -DUNFLAG_INT_BITS=16 -DUNFLAG_PROGRAM_NAME=${name} -I${CMAKE_SOURCE_DIR}
    ASSEMBLE gcc -m32
    SOURCES ${arg_SOURCES})
  set(elf ${arg_DIR}/${name}.elf)
  freestanding_link(${out}
    OBJECTS ${objects}
    DEPENDS ${here}/com.ld ${check}
    LINK
      COMMAND ld -m elf_i386 -nostdlib --gc-sections -z noexecstack
        --no-warn-rwx-segments -T ${here}/com.ld -o ${elf} <OBJECTS>
      COMMAND ${CMAKE_COMMAND} -DNM=nm -DELF=${elf} -P ${check}
      COMMAND objcopy -O binary ${elf} ${out})
  add_custom_target(${build} ALL DEPENDS ${out})
endfunction()

# UNFLAG.COM (target dos): the core and the DOS system layer, the entry
# first.
set(dos_src ${CMAKE_SOURCE_DIR}/platform/dos)
dos_program(unflag_dos ${CMAKE_BINARY_DIR}/UNFLAG.COM DIR ${CMAKE_BINARY_DIR}/dos
  SOURCES ${dos_src}/start.S ${UNFLAG_CORE_SOURCES} ${dos_src}/system.cpp
    ${dos_src}/start.cpp ${dos_src}/critical.S)
