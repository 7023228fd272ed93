# The helpers of scripts/bench, with UNFLAG_BENCH on: the baselines that do
# nothing but look up and delete a list of paths with a system's own calls,
# and peak_rss.  They go to bench/ in the build, where the script runs them.
set(bench_out ${CMAKE_BINARY_DIR}/bench)

add_executable(flags_posix ${CMAKE_CURRENT_LIST_DIR}/flags_posix.c)
target_compile_options(flags_posix PRIVATE -O2 -Wall -Wextra)

# The OS/2 system's own calls, on the very DOSCALLS on POSIX of unflag2.
add_executable(flags_os2 ${CMAKE_CURRENT_LIST_DIR}/flags_os2.cpp
  $<TARGET_OBJECTS:os2linux_doscalls>)
target_include_directories(flags_os2 PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(flags_os2 PRIVATE -O2 -Wall -Wextra)

# Linked statically, so that it is small when it forks.
add_executable(peak_rss ${CMAKE_CURRENT_LIST_DIR}/peak_rss.c)
target_compile_options(peak_rss PRIVATE -O2 -Wall -Wextra)
target_link_options(peak_rss PRIVATE -static)

set_target_properties(flags_posix flags_os2 peak_rss PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${bench_out}/posix)
set(bench_helpers flags_posix flags_os2 peak_rss)

# The yardstick on the LX loader, compiled, linked and bound as UNFLAG2.EXE
# is, and named as it is, in a directory of its own.
freestanding_objects(flags_lx_objects ${os2_dir} ${os2_compile}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flags_lx.cpp)
os2_elf(${os2_dir}/FLAGSLX.elf ${flags_lx_objects})
file(MAKE_DIRECTORY ${bench_out}/lx)
os2_lx(${bench_out}/lx/UNFLAG2.EXE FLAGSLX ${os2_dir}/FLAGSLX.elf)
add_custom_target(flags_lx DEPENDS ${bench_out}/lx/UNFLAG2.EXE)
list(APPEND bench_helpers flags_lx)

# Like UNFLAGN.EXE: its own entry point, KERNEL32 its only import, built by
# the same steps (targets/windows.cmake).  It is named UNFLAGN.EXE in a
# directory of its own, so that scripts/run windows starts it exactly as it
# starts the program.
if(UNFLAG_MINGW_CXX AND UNFLAG_MINGW_OBJDUMP)
  set(flags_win ${bench_out}/win/UNFLAGN.EXE)
  set(check_imports ${CMAKE_SOURCE_DIR}/targets/windows/check_imports.cmake)
  file(MAKE_DIRECTORY ${bench_out}/win)
  freestanding_objects(flags_win_objects ${CMAKE_BINARY_DIR}/windows
    COMPILE ${UNFLAG_MINGW_CXX} -std=c++17 -Os ${UNFLAG_FREESTANDING_FLAGS}
      -fno-asynchronous-unwind-tables -I${CMAKE_SOURCE_DIR}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/flags_win.cpp)
  freestanding_link(${flags_win}
    OBJECTS ${flags_win_objects}
    DEPENDS ${check_imports}
    LINK
      COMMAND ${UNFLAG_MINGW_CXX} <OBJECTS> -nostdlib -nostartfiles
        -e _bench_start -Wl,--subsystem,console -lkernel32 -o ${flags_win}
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${UNFLAG_MINGW_OBJDUMP} -DEXE=${flags_win}
        -P ${check_imports})
  add_custom_target(flags_win DEPENDS ${flags_win})
  list(APPEND bench_helpers flags_win)
endif()

add_custom_target(bench_helpers ALL)
add_dependencies(bench_helpers ${bench_helpers})
