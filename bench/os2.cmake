# The baseline of UNFLAG2.EXE (bench/os2.py), BASE2.EXE, built as its
# program is, in a directory of its own named for the runner's target: the
# loader starts it exactly as it starts the program.
file(MAKE_DIRECTORY ${bench_out}/os2)
os2_program(flags_os2 ${bench_out}/os2/BASE2.EXE DIR ${CMAKE_BINARY_DIR}/os2
  MODULE BASE2 SOURCES ${CMAKE_CURRENT_LIST_DIR}/flags_os2.cpp)
