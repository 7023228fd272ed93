# The Windows runner's own program: LAUNCH.EXE starts every program that
# runners/windows/run runs and reports how it ended.  Built as UNFLAGN.EXE
# is, beside its objects in windows/.
windows_program(windows_launch ${CMAKE_BINARY_DIR}/windows/LAUNCH.EXE
  DIR ${CMAKE_BINARY_DIR}/runners/windows
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/launch.cpp)
