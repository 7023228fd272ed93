# The freestanding programs: the one way each is built (freestanding.cmake),
# one build function per system beside that system's link script and
# checks, each with its program.  The tests and the bench build their own
# programs for a system by the same function.  Each program's name (in its
# banner and usage) is its file's name, given to the compiler as
# UNFLAG_PROGRAM_NAME.
include(${CMAKE_CURRENT_LIST_DIR}/freestanding.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/dos/dos.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/os2/os2.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows/windows.cmake)
