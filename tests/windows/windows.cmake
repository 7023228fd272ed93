# Windows helpers of the end-to-end tests, built like UNFLAGN.EXE (its own
# entry point, KERNEL32 its only import): HOLDOPEN.EXE holds a file open
# for writing while UNFLAGN.EXE runs.
if(NOT UNFLAG_MINGW_CXX OR NOT UNFLAG_MINGW_OBJDUMP)
  return()
endif()

set(windows_test_dir ${CMAKE_BINARY_DIR}/tests/windows)
freestanding_objects(holdopen_objects ${windows_test_dir}
  COMPILE ${UNFLAG_MINGW_CXX} -std=c++17 -Os ${UNFLAG_FREESTANDING_FLAGS}
    -fno-asynchronous-unwind-tables -I${CMAKE_SOURCE_DIR}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hold_open.cpp)
set(holdopen_exe ${CMAKE_BINARY_DIR}/HOLDOPEN.EXE)
freestanding_link(${holdopen_exe}
  OBJECTS ${holdopen_objects}
  DEPENDS ${CMAKE_SOURCE_DIR}/targets/windows/check_imports.cmake
  LINK
    COMMAND ${UNFLAG_MINGW_CXX} <OBJECTS> -nostdlib -nostartfiles
      -e _hold_start -Wl,--subsystem,console -lkernel32 -o ${holdopen_exe}
    # Fails the build when anything but KERNEL32.dll crept into the imports.
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${UNFLAG_MINGW_OBJDUMP} -DEXE=${holdopen_exe}
      -P ${CMAKE_SOURCE_DIR}/targets/windows/check_imports.cmake)
add_custom_target(holdopen ALL DEPENDS ${holdopen_exe})
