# UNFLAG2.EXE: the core and the OS/2 services, an LX that imports DOSCALLS
# by ordinal.  The host build unflag2, the same services on the DOSCALLS
# on POSIX, is built with them in os2linux/os2linux.cmake.
set(os2_src ${CMAKE_SOURCE_DIR}/platform/os2)
os2_program(unflag2_lx ${CMAKE_BINARY_DIR}/UNFLAG2.EXE DIR ${CMAKE_BINARY_DIR}/os2
  MODULE UNFLAG2
  SOURCES ${UNFLAG_CORE_SOURCES} ${os2_src}/services.cpp ${os2_src}/start.cpp
    ${CMAKE_SOURCE_DIR}/platform/joined_start.cpp
    ${CMAKE_CURRENT_LIST_DIR}/os2/program_name.cpp)
