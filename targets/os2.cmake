# unflag2: the core with the OS/2 services.  There is no OS/2 toolchain
# here, so the DOSCALLS come from the POSIX stand-in, and the stand-in's
# main() starts the program the way OS/2 would.
set(UNFLAG_OS2_DIR ${CMAKE_SOURCE_DIR}/platform/os2)


# The OS/2 services, freestanding like the core: they call DOSCALLS only.
add_library(unflag_os2_services OBJECT ${UNFLAG_OS2_DIR}/services.cpp)
add_library(unflag_os2_startup OBJECT ${UNFLAG_OS2_DIR}/start.cpp
  ${CMAKE_SOURCE_DIR}/platform/joined_start.cpp)
foreach(lib unflag_os2_services unflag_os2_startup)
  target_compile_definitions(${lib} PRIVATE UNFLAG_INT_BITS=32)
  target_compile_options(${lib} PRIVATE ${UNFLAG_FREESTANDING_FLAGS})
  target_include_directories(${lib} PRIVATE ${CMAKE_SOURCE_DIR})
endforeach()

# DOSCALLS on POSIX.
add_library(unflag_os2_standin OBJECT ${UNFLAG_OS2_DIR}/standin/doscalls.cpp)
target_compile_options(unflag_os2_standin PRIVATE -Wall -Wextra)
target_include_directories(unflag_os2_standin PRIVATE ${CMAKE_SOURCE_DIR})

add_executable(unflag2
  ${UNFLAG_OS2_DIR}/standin/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os2/program_name.cpp
  $<TARGET_OBJECTS:unflag_os2_startup>
  $<TARGET_OBJECTS:unflag_os2_services>
  $<TARGET_OBJECTS:unflag_os2_standin>)
target_compile_options(unflag2 PRIVATE -Wall -Wextra)
target_link_libraries(unflag2 PRIVATE unflag_core32)
set_target_properties(unflag2 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(UNFLAG_SANITIZE)
  foreach(lib unflag_os2_services unflag_os2_startup unflag_os2_standin unflag2)
    target_compile_options(${lib} PRIVATE ${UNFLAG_SANITIZE_FLAGS})
  endforeach()
endif()
