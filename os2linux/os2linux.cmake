# OS/2 for Linux: the DOSCALLS on POSIX, and the LX loader that runs
# UNFLAG2.EXE on them.  unflag2 (targets/os2.cmake) links the same
# DOSCALLS to the OS/2 services directly.
set(UNFLAG_OS2LINUX_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(os2linux_doscalls OBJECT ${UNFLAG_OS2LINUX_DIR}/doscalls.cpp
  ${UNFLAG_OS2LINUX_DIR}/start_blocks.cpp)
target_compile_options(os2linux_doscalls PRIVATE -Wall -Wextra)
target_include_directories(os2linux_doscalls PRIVATE ${CMAKE_SOURCE_DIR})

# The loader is a 32-bit program, as the objects it maps are, with 64-bit
# file offsets and times so that it reads any file the host build reads.
# Its DOSCALLS run on a stack of the loader's, aligned as Linux code expects.
add_library(os2linux_doscalls32 OBJECT ${UNFLAG_OS2LINUX_DIR}/doscalls.cpp)
add_executable(lx_loader ${UNFLAG_OS2LINUX_DIR}/lx_loader.cpp
  ${UNFLAG_OS2LINUX_DIR}/start_blocks.cpp $<TARGET_OBJECTS:os2linux_doscalls32>)
set_target_properties(lx_loader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(lx_loader PRIVATE -m32)
foreach(t os2linux_doscalls32 lx_loader)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${t} PRIVATE _FILE_OFFSET_BITS=64 _TIME_BITS=64)
  target_compile_options(${t} PRIVATE -m32 -Wall -Wextra)
endforeach()
