# The OS/2 program, built twice from the same core and OS/2 services:
# - UNFLAG2.EXE, the real one: compiled freestanding for 32-bit x86, linked
#   by platform/os2/lx.ld with its relocations kept, and bound into an LX
#   that imports DOSCALLS by ordinal (os2/lx_bind.py);
# - unflag2, the same services linked with the DOSCALLS on POSIX
#   (os2linux/), whose main() starts the program the way OS/2 would.
set(UNFLAG_OS2_DIR ${CMAKE_SOURCE_DIR}/platform/os2)

# os2_elf(<elf> <object>...): links the objects by lx.ld, the relocations
# kept (-q) for the binder.  The DOSCALLS stay undefined here; the binder
# refuses every other undefined symbol.
function(os2_elf elf)
  set(script ${CMAKE_SOURCE_DIR}/platform/os2/lx.ld)
  freestanding_link(${elf}
    OBJECTS ${ARGN}
    DEPENDS ${script}
    LINK
      COMMAND ld -m elf_i386 -q -nostdlib --gc-sections --unresolved-symbols=ignore-all
        -z noexecstack --no-warn-rwx-segments -T ${script} -o ${elf} <OBJECTS>)
endfunction()

# os2_lx(<output> <module name> <elf>): binds the linked ELF into an LX.
function(os2_lx out module elf)
  set(bind ${CMAKE_SOURCE_DIR}/targets/os2/lx_bind.py)
  add_custom_command(OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${bind} ${elf} ${out} ${module}
    DEPENDS ${elf} ${bind}
    COMMENT "binding ${module}"
    VERBATIM)
endfunction()

set(os2_dir ${CMAKE_BINARY_DIR}/os2)
set(os2_compile
  COMPILE g++ -std=c++17 -m32 -march=i386 -Os -fno-pic -fno-pie
    ${UNFLAG_FREESTANDING_FLAGS} -fno-builtin -fno-stack-protector
    -fno-asynchronous-unwind-tables -fno-unwind-tables -mno-sse
    -mpreferred-stack-boundary=2 -fno-tree-loop-distribute-patterns
    -ffunction-sections -fdata-sections -nostdlib -DUNFLAG_INT_BITS=32
    -I${CMAKE_SOURCE_DIR})
freestanding_objects(unflag2_objects ${os2_dir} ${os2_compile}
  SOURCES ${UNFLAG_CORE_SOURCES} ${UNFLAG_OS2_DIR}/services.cpp
    ${UNFLAG_OS2_DIR}/start.cpp ${CMAKE_SOURCE_DIR}/platform/joined_start.cpp
    ${CMAKE_CURRENT_LIST_DIR}/os2/program_name.cpp)
os2_elf(${os2_dir}/UNFLAG2.elf ${unflag2_objects})
os2_lx(${CMAKE_BINARY_DIR}/UNFLAG2.EXE UNFLAG2 ${os2_dir}/UNFLAG2.elf)
add_custom_target(unflag2_lx ALL DEPENDS ${CMAKE_BINARY_DIR}/UNFLAG2.EXE)

# The OS/2 baseline of the bench (bench/bench.cmake) is built the same way.
foreach(v os2_dir os2_compile)
  set(${v} ${${v}} PARENT_SCOPE)
endforeach()

# The OS/2 services, freestanding like the core: they call DOSCALLS only.
add_library(unflag_os2_services OBJECT ${UNFLAG_OS2_DIR}/services.cpp)
add_library(unflag_os2_startup OBJECT ${UNFLAG_OS2_DIR}/start.cpp
  ${CMAKE_SOURCE_DIR}/platform/joined_start.cpp)
foreach(lib unflag_os2_services unflag_os2_startup)
  target_compile_definitions(${lib} PRIVATE UNFLAG_INT_BITS=32)
  target_compile_options(${lib} PRIVATE ${UNFLAG_FREESTANDING_FLAGS})
  target_include_directories(${lib} PRIVATE ${CMAKE_SOURCE_DIR})
endforeach()

add_executable(unflag2
  ${CMAKE_SOURCE_DIR}/os2linux/host_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os2/program_name.cpp
  $<TARGET_OBJECTS:unflag_os2_startup>
  $<TARGET_OBJECTS:unflag_os2_services>
  $<TARGET_OBJECTS:os2linux_doscalls>)
target_compile_options(unflag2 PRIVATE -Wall -Wextra)
target_link_libraries(unflag2 PRIVATE unflag_core32)
set_target_properties(unflag2 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(UNFLAG_SANITIZE)
  foreach(lib unflag_os2_services unflag_os2_startup os2linux_doscalls unflag2)
    target_compile_options(${lib} PRIVATE ${UNFLAG_SANITIZE_FLAGS})
  endforeach()
endif()
