# The helpers of the bench (scripts/bench), with UNFLAG_BENCH on: the
# baselines that do nothing but look up and delete a list of paths with a
# system's own calls, and peak_rss.  They go to bench/ in the build, where
# the bench runs them.
set(bench_out ${CMAKE_BINARY_DIR}/bench)

add_executable(flags_posix ${CMAKE_CURRENT_LIST_DIR}/flags_posix.c)
target_compile_options(flags_posix PRIVATE -O2)

# The OS/2 system's own calls, on the very DOSCALLS on POSIX of unflag2,
# built and linked as unflag2 is.
add_executable(flags_unflag2 ${CMAKE_CURRENT_LIST_DIR}/flags_unflag2.cpp
  $<TARGET_OBJECTS:os2linux_doscalls>)
target_include_directories(flags_unflag2 PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(flags_unflag2 PRIVATE -O2 ${os2linux_plain_flags})
target_link_options(flags_unflag2 PRIVATE -Wl,--as-needed)

# Linked statically, so that it is small when it forks.
add_executable(peak_rss ${CMAKE_CURRENT_LIST_DIR}/peak_rss.c)
target_compile_options(peak_rss PRIVATE -O2)
target_link_options(peak_rss PRIVATE -static)

# A 32-bit program, as the LX loader is: what a Linux call costs it made
# as the loader makes its calls, and as the C library makes them.
add_executable(linux_call ${CMAKE_CURRENT_LIST_DIR}/linux_call.c)
target_compile_options(linux_call PRIVATE -O2 -m32)
target_link_options(linux_call PRIVATE -m32)

set_target_properties(flags_posix flags_unflag2 peak_rss linux_call PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${bench_out}/posix)

# The baselines of UNFLAG2.EXE and UNFLAGN.EXE, BASE2.EXE and BASEN.EXE,
# each built as its program is, in a directory of its own named for the
# runner's target: the loader, and the very runner of scripts/run windows
# (told the file by UNFLAG_PROGRAM), start them exactly as they start the
# programs.
file(MAKE_DIRECTORY ${bench_out}/os2 ${bench_out}/windows ${bench_out}/dos)
os2_program(flags_os2 ${bench_out}/os2/BASE2.EXE DIR ${CMAKE_BINARY_DIR}/os2
  MODULE BASE2 SOURCES ${CMAKE_CURRENT_LIST_DIR}/flags_os2.cpp)
windows_program(flags_windows ${bench_out}/windows/BASEN.EXE
  DIR ${CMAKE_BINARY_DIR}/windows
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flags_windows.cpp)
# The baseline of UNFLAG.COM, BASE.COM, built as UNFLAG.COM is and with its
# entry, into bench/dos, which the DOS runner reaches as D:\BENCH\DOS (told
# the file by UNFLAG_PROGRAM): the same runner and watcher start both.
# Its objects go to a folder of their own, as start.S is UNFLAG.COM's too.
dos_program(flags_dos ${bench_out}/dos/BASE.COM DIR ${bench_out}/objects/dos
  SOURCES ${CMAKE_SOURCE_DIR}/platform/dos/start.S ${CMAKE_CURRENT_LIST_DIR}/flags_dos.cpp)
