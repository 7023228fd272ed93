# The release archive that scripts/release makes from this build: its
# structure, its texts and its sameness from run to run, and each unpacked
# program run in its own system against the one of the build.
set(release_env "UNFLAG_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")

add_test(NAME release_archive
  COMMAND ${Python3_EXECUTABLE} -m unittest -v test_archive
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(release_archive PROPERTIES ENVIRONMENT "${release_env}" TIMEOUT 600)

foreach(target dos os2 windows)
  unflag_target_test(${target} release_use_${target} "${release_env}" 600
    COMMAND ${Python3_EXECUTABLE} -m unittest -v test_use
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
endforeach()

# The shipped code read instruction by instruction: no call around the
# system (objdump).
add_test(NAME release_code
  COMMAND ${Python3_EXECUTABLE} -m unittest -v test_code
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(release_code PROPERTIES ENVIRONMENT "${release_env}" TIMEOUT 600)

# The manual's batch files and its check by hand, each on its system with
# the unpacked program: SWEEP.BAT in DOSBox, SWEEPNT.CMD under wine's cmd.
foreach(target dos windows)
  unflag_target_test(${target} release_manual_${target} "${release_env}" 600
    COMMAND ${Python3_EXECUTABLE} -m unittest -v test_manual_batch
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
endforeach()

# scripts/release with a build folder of its own, as on a fresh clone.
add_test(NAME release_fresh_build
  COMMAND ${Python3_EXECUTABLE} -m unittest -v test_fresh
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(release_fresh_build PROPERTIES ENVIRONMENT "${release_env}" TIMEOUT 1200)
