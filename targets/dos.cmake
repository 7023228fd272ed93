# UNFLAG.COM: the core and the DOS services, the entry first.
set(dos_src ${CMAKE_SOURCE_DIR}/platform/dos)
dos_program(unflag_dos ${CMAKE_BINARY_DIR}/UNFLAG.COM DIR ${CMAKE_BINARY_DIR}/dos
  SOURCES ${dos_src}/start.S ${UNFLAG_CORE_SOURCES} ${dos_src}/services.cpp
    ${dos_src}/start.cpp ${dos_src}/critical.S
    ${CMAKE_CURRENT_LIST_DIR}/dos/program_name.cpp)
