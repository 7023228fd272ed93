# The baselines of unflag2 (bench/unflag2.py), beside the bench's helpers
# in bench/posix: bare stat + unlink, and the OS/2 system's own calls on
# the very DOSCALLS on POSIX of unflag2, built and linked as unflag2 is.
add_executable(flags_posix ${CMAKE_CURRENT_LIST_DIR}/flags_posix.c)
target_compile_options(flags_posix PRIVATE -O2)

add_executable(flags_unflag2 ${CMAKE_CURRENT_LIST_DIR}/flags_unflag2.cpp
  $<TARGET_OBJECTS:os2linux_doscalls>)
target_include_directories(flags_unflag2 PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(flags_unflag2 PRIVATE -O2 ${os2linux_plain_flags})
target_link_options(flags_unflag2 PRIVATE -Wl,--as-needed)

set_target_properties(flags_posix flags_unflag2 PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${bench_out}/posix)
