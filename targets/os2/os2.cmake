# os2_program(<build> <output> DIR <directory> [MODULE <name>] [UNBOUND]
#             [DEFINES <definition>...] SOURCES <source>...)
# The one way an OS/2 program is built, UNFLAG2.EXE, the bench's baseline
# and the tests' LX files alike: the sources compiled freestanding for
# 32-bit x86 into objects under <directory> (.S files by gcc -m32), linked
# by lx.ld with the relocations kept (-q) for the binder into
# <directory>/<name>.elf, and bound into the LX <output> that imports
# DOSCALLS by ordinal (lx_bind.py), its module named <name>.
# The DOSCALLS stay undefined in the ELF; the binder refuses every other
# undefined symbol.  UNBOUND stops at the ELF, which is then <output>:
# for the tests of what the binder must refuse.  <build> makes it with
# the default build.
function(os2_program build out)
  cmake_parse_arguments(PARSE_ARGV 2 arg "UNBOUND" "DIR;MODULE" "DEFINES;SOURCES")
  set(script ${CMAKE_SOURCE_DIR}/targets/os2/lx.ld)
  set(bind ${CMAKE_SOURCE_DIR}/targets/os2/lx_bind.py)
  get_filename_component(name ${out} NAME_WE)
  set(defines)
  foreach(d ${arg_DEFINES})
    list(APPEND defines -D${d})
  endforeach()
  freestanding_objects(objects ${arg_DIR}
    COMPILE g++ -std=c++17 -m32 -march=i386 -Os -fno-pic -fno-pie
      ${UNFLAG_FREESTANDING_FLAGS} -fno-builtin -fno-stack-protector
      -fno-asynchronous-unwind-tables -fno-unwind-tables -mno-sse
      -mpreferred-stack-boundary=2 -fno-tree-loop-distribute-patterns
      -ffunction-sections -fdata-sections -nostdlib -DUNFLAG_INT_BITS=32
      -DUNFLAG_PROGRAM_NAME=${name}
      -I${CMAKE_SOURCE_DIR} ${defines}
    ASSEMBLE gcc -m32 ${defines}
    SOURCES ${arg_SOURCES})
  if(arg_UNBOUND)
    set(elf ${out})
  else()
    set(elf ${arg_DIR}/${arg_MODULE}.elf)
  endif()
  freestanding_link(${elf}
    OBJECTS ${objects}
    DEPENDS ${script}
    LINK
      COMMAND ld -m elf_i386 -q -nostdlib --gc-sections --unresolved-symbols=ignore-all
        -z noexecstack --no-warn-rwx-segments -T ${script} -o ${elf} <OBJECTS>)
  if(NOT arg_UNBOUND)
    add_custom_command(OUTPUT ${out}
      COMMAND ${Python3_EXECUTABLE} ${bind} ${elf} ${out} ${arg_MODULE}
      DEPENDS ${elf} ${bind}
      COMMENT "binding ${arg_MODULE}"
      VERBATIM)
  endif()
  add_custom_target(${build} ALL DEPENDS ${out})
endfunction()

# UNFLAG2.EXE (target os2): the core and the OS/2 system layer, an LX that
# imports DOSCALLS by ordinal.  The host build unflag2, the same system
# layer on the DOSCALLS on POSIX, is built with them by the OS/2 runner
# (runners/os2/os2.cmake).
set(os2_src ${CMAKE_SOURCE_DIR}/platform/os2)
os2_program(unflag_os2 ${CMAKE_BINARY_DIR}/UNFLAG2.EXE DIR ${CMAKE_BINARY_DIR}/os2
  MODULE UNFLAG2
  SOURCES ${UNFLAG_CORE_SOURCES} ${os2_src}/system.cpp ${os2_src}/start.cpp
    ${CMAKE_SOURCE_DIR}/platform/joined_start.cpp)
