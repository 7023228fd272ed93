# windows_program(<build> <output> DIR <directory> SOURCES <source>...)
# The one way a Windows program is built, UNFLAGN.EXE, the tests' helpers
# and the bench's baseline alike: the sources cross-compiled for 32-bit
# Windows by MinGW into objects under <directory>, linked with entry_point (the
# symbol that every program's link starts at, _entry_point to MinGW's
# i686 linker) as the entry point and KERNEL32 as the only import, which a
# check after the link holds it to.  <build> makes it with the default build.  Without
# MinGW nothing is built (UNFLAG_MINGW says which).
find_program(UNFLAG_MINGW_CXX i686-w64-mingw32-g++)
find_program(UNFLAG_MINGW_OBJDUMP i686-w64-mingw32-objdump)
if(UNFLAG_MINGW_CXX AND UNFLAG_MINGW_OBJDUMP)
  set(UNFLAG_MINGW ON)
else()
  set(UNFLAG_MINGW OFF)
  message(WARNING "i686-w64-mingw32-g++/objdump not found: no Windows program is built")
endif()

function(windows_program build out)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DIR" "SOURCES")
  if(NOT UNFLAG_MINGW)
    return()
  endif()
  set(check ${CMAKE_SOURCE_DIR}/targets/windows/check_imports.cmake)
  get_filename_component(name ${out} NAME_WE)
  freestanding_objects(objects ${arg_DIR}
    COMPILE ${UNFLAG_MINGW_CXX} -std=c++17 -Os ${UNFLAG_FREESTANDING_FLAGS}
      -fno-asynchronous-unwind-tables -DUNFLAG_INT_BITS=32
      -DUNFLAG_PROGRAM_NAME=${name} -I${CMAKE_SOURCE_DIR}
    SOURCES ${arg_SOURCES})
  freestanding_link(${out}
    OBJECTS ${objects}
    DEPENDS ${check}
    LINK
      COMMAND ${UNFLAG_MINGW_CXX} <OBJECTS> -nostdlib -nostartfiles
        -e _entry_point -Wl,--subsystem,console -lkernel32 -o ${out}
      # Fails the build when anything but KERNEL32.dll crept into the imports.
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${UNFLAG_MINGW_OBJDUMP} -DEXE=${out}
        -P ${check})
  add_custom_target(${build} ALL DEPENDS ${out})
endfunction()

# UNFLAGN.EXE (target windows): the core and the Windows system layer.
set(windows_src ${CMAKE_SOURCE_DIR}/platform/windows)
windows_program(unflag_windows ${CMAKE_BINARY_DIR}/UNFLAGN.EXE DIR ${CMAKE_BINARY_DIR}/windows
  SOURCES ${UNFLAG_CORE_SOURCES} ${windows_src}/system.cpp ${windows_src}/start.cpp
    ${CMAKE_SOURCE_DIR}/platform/joined_start.cpp)
