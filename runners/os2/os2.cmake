# The OS/2 runner, OS/2 for Linux: the DOSCALLS on POSIX, the LX loader that runs
# UNFLAG2.EXE on them, and unflag2, the OS/2 system layer linked with the
# same DOSCALLS directly into one host program.
set(os2linux_dir ${CMAKE_CURRENT_LIST_DIR})
set(os2_src ${CMAKE_SOURCE_DIR}/platform/os2)

add_library(os2linux_doscalls OBJECT ${os2linux_dir}/doscalls.cpp
  ${os2linux_dir}/faults.cpp ${os2linux_dir}/start_blocks.cpp)
target_include_directories(os2linux_doscalls PRIVATE ${CMAKE_SOURCE_DIR})
# Plain C++ that throws nothing: what links them needs no C++ run time for
# them (see unflag2).
set(os2linux_plain_flags -fno-exceptions -fno-rtti)
target_compile_options(os2linux_doscalls PRIVATE ${os2linux_plain_flags})

# The loader is a 32-bit program, as the objects it maps are, with 64-bit
# file offsets and times so that it reads any file the host build reads.
# Its DOSCALLS run on a stack of the loader's, aligned as Linux code expects.
add_library(os2linux_doscalls32 OBJECT ${os2linux_dir}/doscalls.cpp
  ${os2linux_dir}/faults.cpp)
add_executable(lx_loader ${os2linux_dir}/lx_loader.cpp
  ${os2linux_dir}/start_blocks.cpp $<TARGET_OBJECTS:os2linux_doscalls32>)
set_target_properties(lx_loader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(lx_loader PRIVATE -m32)
foreach(t os2linux_doscalls32 lx_loader)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${t} PRIVATE _FILE_OFFSET_BITS=64 _TIME_BITS=64)
  target_compile_options(${t} PRIVATE -m32)
endforeach()

# The OS/2 system layer as host objects, freestanding like the core: they
# call DOSCALLS only.  unflag2 and the system layer's tests link them.
add_library(unflag_os2_system OBJECT ${os2_src}/system.cpp)
add_library(unflag_os2_startup OBJECT ${os2_src}/start.cpp
  ${CMAKE_SOURCE_DIR}/platform/joined_start.cpp)
foreach(lib unflag_os2_system unflag_os2_startup)
  # The 32-bit core's width and include folder.
  target_link_libraries(${lib} PRIVATE unflag_core32)
  target_compile_options(${lib} PRIVATE ${UNFLAG_FREESTANDING_FLAGS})
endforeach()

# unflag2 (target unflag2): host_main.cpp starts the program the way OS/2
# would.
add_executable(unflag_unflag2
  ${os2linux_dir}/host_main.cpp
  $<TARGET_OBJECTS:unflag_os2_startup>
  $<TARGET_OBJECTS:unflag_os2_system>
  $<TARGET_OBJECTS:os2linux_doscalls>)
target_link_libraries(unflag_unflag2 PRIVATE unflag_core32)
set_target_properties(unflag_unflag2 PROPERTIES OUTPUT_NAME unflag2
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Nothing of unflag2 uses the C++ or the maths library, which the C++
# driver links all the same: loaded at its start they took some 1.3 MB of
# its memory, more than all else that it touches.  Only the libraries it
# uses are kept.
target_compile_options(unflag_unflag2 PRIVATE ${os2linux_plain_flags})
target_link_options(unflag_unflag2 PRIVATE -Wl,--as-needed)

if(UNFLAG_SANITIZE)
  foreach(lib unflag_os2_system unflag_os2_startup os2linux_doscalls unflag_unflag2
      os2linux_doscalls32 lx_loader)
    target_compile_options(${lib} PRIVATE ${UNFLAG_SANITIZE_FLAGS})
  endforeach()
  # The loader links no core, which would bring the run times.
  target_link_options(lx_loader PRIVATE ${UNFLAG_SANITIZE_FLAGS})
endif()
# Host code, which the sanitizers' build makes.
add_dependencies(sanitized unflag_unflag2 lx_loader)
