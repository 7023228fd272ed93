# UNFLAGN.EXE: the core and the Windows services, cross-compiled for 32-bit
# Windows with MinGW, with its own entry point and KERNEL32 as its only
# import.  The project's own compiler is the host's, so this is a custom
# command.
find_program(UNFLAG_MINGW_CXX i686-w64-mingw32-g++)
find_program(UNFLAG_MINGW_OBJDUMP i686-w64-mingw32-objdump)
if(NOT UNFLAG_MINGW_CXX OR NOT UNFLAG_MINGW_OBJDUMP)
  message(WARNING "i686-w64-mingw32-g++/objdump not found: UNFLAGN.EXE is not built")
  return()
endif()

set(unflagn_sources
  ${UNFLAG_CORE_SOURCES}
  ${CMAKE_SOURCE_DIR}/platform/windows/services.cpp
  ${CMAKE_SOURCE_DIR}/platform/windows/start.cpp
  ${CMAKE_SOURCE_DIR}/platform/joined_start.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows/program_name.cpp)
file(GLOB unflagn_headers
  ${CMAKE_SOURCE_DIR}/platform/*.h
  ${CMAKE_SOURCE_DIR}/platform/windows/*.h
  ${CMAKE_SOURCE_DIR}/sweep/*.h)

set(unflagn_exe ${CMAKE_BINARY_DIR}/UNFLAGN.EXE)
add_custom_command(
  OUTPUT ${unflagn_exe}
  COMMAND ${UNFLAG_MINGW_CXX} -std=c++17 -Os ${UNFLAG_FREESTANDING_FLAGS}
          -fno-asynchronous-unwind-tables -DUNFLAG_INT_BITS=32
          -I${CMAKE_SOURCE_DIR}
          ${unflagn_sources}
          -nostdlib -nostartfiles -e _unflagn_start -Wl,--subsystem,console
          -lkernel32 -o ${unflagn_exe}
  # Fails the build when anything but KERNEL32.dll crept into the imports.
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${UNFLAG_MINGW_OBJDUMP} -DEXE=${unflagn_exe}
          -P ${CMAKE_CURRENT_LIST_DIR}/windows/check_imports.cmake
  DEPENDS ${unflagn_sources} ${unflagn_headers}
          ${CMAKE_CURRENT_LIST_DIR}/windows/check_imports.cmake
  COMMENT "Building UNFLAGN.EXE"
  VERBATIM)
add_custom_target(unflagn ALL DEPENDS ${unflagn_exe})
