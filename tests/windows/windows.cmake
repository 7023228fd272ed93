# Windows helpers of the end-to-end tests, built like UNFLAGN.EXE (its own
# entry point, KERNEL32 its only import): HOLDOPEN.EXE holds a file open
# for writing while UNFLAGN.EXE runs; FEEDPIPE.EXE gives it a session flag
# file through a pipe that breaks after a number of bytes; MANYARGS.EXE
# starts it with the longest command lines that Windows passes.
if(NOT UNFLAG_MINGW_CXX OR NOT UNFLAG_MINGW_OBJDUMP)
  return()
endif()

set(windows_test_dir ${CMAKE_BINARY_DIR}/tests/windows)

# windows_helper(NAME SOURCE ENTRY): NAME.EXE in the build folder from
# SOURCE, entered at ENTRY, KERNEL32 its only import.
function(windows_helper name source entry)
  freestanding_objects(${name}_objects ${windows_test_dir}
    COMPILE ${UNFLAG_MINGW_CXX} -std=c++17 -Os ${UNFLAG_FREESTANDING_FLAGS}
      -fno-asynchronous-unwind-tables -I${CMAKE_SOURCE_DIR}
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${source})
  string(TOUPPER ${name} upper)
  set(exe ${CMAKE_BINARY_DIR}/${upper}.EXE)
  freestanding_link(${exe}
    OBJECTS ${${name}_objects}
    DEPENDS ${CMAKE_SOURCE_DIR}/targets/windows/check_imports.cmake
    LINK
      COMMAND ${UNFLAG_MINGW_CXX} <OBJECTS> -nostdlib -nostartfiles
        -e ${entry} -Wl,--subsystem,console -lkernel32 -o ${exe}
      # Fails the build when anything but KERNEL32.dll crept into the imports.
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${UNFLAG_MINGW_OBJDUMP} -DEXE=${exe}
        -P ${CMAKE_SOURCE_DIR}/targets/windows/check_imports.cmake)
  add_custom_target(${name} ALL DEPENDS ${exe})
endfunction()

windows_helper(holdopen hold_open.cpp _hold_start)
windows_helper(feedpipe feed_pipe.cpp _feed_start)
windows_helper(manyargs many_args.cpp _many_start)
windows_helper(rawline raw_line.cpp _raw_start)
