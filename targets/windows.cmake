# UNFLAGN.EXE: the core and the Windows services, with its own entry point.
set(windows_src ${CMAKE_SOURCE_DIR}/platform/windows)
windows_program(unflagn ${CMAKE_BINARY_DIR}/UNFLAGN.EXE DIR ${CMAKE_BINARY_DIR}/windows
  ENTRY _unflagn_start
  SOURCES ${UNFLAG_CORE_SOURCES} ${windows_src}/services.cpp ${windows_src}/start.cpp
    ${CMAKE_SOURCE_DIR}/platform/joined_start.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows/program_name.cpp)
