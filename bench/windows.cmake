# The baseline of UNFLAGN.EXE (bench/windows.py), BASEN.EXE, built as its
# program is, in a directory of its own named for the runner's target: the
# very runner of scripts/run windows (told the file by UNFLAG_PROGRAM)
# starts it exactly as it starts the program.
file(MAKE_DIRECTORY ${bench_out}/windows)
windows_program(flags_windows ${bench_out}/windows/BASEN.EXE
  DIR ${CMAKE_BINARY_DIR}/windows
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flags_windows.cpp)
