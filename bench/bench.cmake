# The helpers of the bench (scripts/bench), with UNFLAG_BENCH on: the
# baselines that do nothing but look up and delete a list of paths with a
# system's own calls, and peak_rss.  They go to bench/ in the build, where
# the bench runs them.  Each target that the bench times builds its own
# baselines in bench/<target>.cmake, beside its bench/<target>.py.
set(bench_out ${CMAKE_BINARY_DIR}/bench)

# Linked statically, so that it is small when it forks.
add_executable(peak_rss ${CMAKE_CURRENT_LIST_DIR}/peak_rss.c)
target_compile_options(peak_rss PRIVATE -O2)
target_link_options(peak_rss PRIVATE -static)

# A 32-bit program, as the LX loader is: what a Linux call costs it made
# as the loader makes its calls, and as the C library makes them.
add_executable(linux_call ${CMAKE_CURRENT_LIST_DIR}/linux_call.c)
target_compile_options(linux_call PRIVATE -O2 -m32)
target_link_options(linux_call PRIVATE -m32)

set_target_properties(peak_rss linux_call PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bench_out}/posix)

foreach(target ${UNFLAG_TARGETS})
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${target}.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/${target}.cmake)
  endif()
endforeach()
