# UNFLAGN.EXE: the core and the Windows services, cross-compiled for 32-bit
# Windows with MinGW, with its own entry point and KERNEL32 as its only
# import.
find_program(UNFLAG_MINGW_CXX i686-w64-mingw32-g++)
find_program(UNFLAG_MINGW_OBJDUMP i686-w64-mingw32-objdump)
if(NOT UNFLAG_MINGW_CXX OR NOT UNFLAG_MINGW_OBJDUMP)
  message(WARNING "i686-w64-mingw32-g++/objdump not found: UNFLAGN.EXE is not built")
  return()
endif()

set(windows_dir ${CMAKE_BINARY_DIR}/windows)
freestanding_objects(unflagn_objects ${windows_dir}
  COMPILE ${UNFLAG_MINGW_CXX} -std=c++17 -Os ${UNFLAG_FREESTANDING_FLAGS}
    -fno-asynchronous-unwind-tables -DUNFLAG_INT_BITS=32 -I${CMAKE_SOURCE_DIR}
  SOURCES ${UNFLAG_CORE_SOURCES}
    ${CMAKE_SOURCE_DIR}/platform/windows/services.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/start.cpp
    ${CMAKE_SOURCE_DIR}/platform/joined_start.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows/program_name.cpp)

set(unflagn_exe ${CMAKE_BINARY_DIR}/UNFLAGN.EXE)
freestanding_link(${unflagn_exe}
  OBJECTS ${unflagn_objects}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/windows/check_imports.cmake
  LINK
    COMMAND ${UNFLAG_MINGW_CXX} <OBJECTS> -nostdlib -nostartfiles
      -e _unflagn_start -Wl,--subsystem,console -lkernel32 -o ${unflagn_exe}
    # Fails the build when anything but KERNEL32.dll crept into the imports.
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${UNFLAG_MINGW_OBJDUMP} -DEXE=${unflagn_exe}
      -P ${CMAKE_CURRENT_LIST_DIR}/windows/check_imports.cmake)
add_custom_target(unflagn ALL DEPENDS ${unflagn_exe})
