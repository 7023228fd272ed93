# The baseline of UNFLAG.COM (bench/dos.py), BASE.COM, built as UNFLAG.COM
# is and with its entry point, into bench/dos, which the DOS runner
# reaches as D:\BENCH\DOS (told the file by UNFLAG_PROGRAM): the same
# runner and watcher start both.  Its objects go to a folder of their own,
# as start.S is UNFLAG.COM's too.
file(MAKE_DIRECTORY ${bench_out}/dos)
dos_program(flags_dos ${bench_out}/dos/BASE.COM DIR ${bench_out}/objects/dos
  SOURCES ${CMAKE_SOURCE_DIR}/platform/dos/start.S ${CMAKE_CURRENT_LIST_DIR}/flags_dos.cpp)
