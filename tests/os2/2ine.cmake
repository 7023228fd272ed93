# 2ine, the OS/2 loader for Linux that runs UNFLAG2.EXE in the tests, built
# from its source into build/2ine: lx_loader, lx_dump and the native
# modules (libdoscalls.so) next to them.  The source is taken from
# $UNFLAG_2INE_SRC, else from ../shared/third_party/2ine beside the project.
# Without it the tests that need 2ine are skipped and say what is missing.
if(DEFINED ENV{UNFLAG_2INE_SRC})
  get_filename_component(UNFLAG_2INE_SRC "$ENV{UNFLAG_2INE_SRC}" ABSOLUTE)
else()
  get_filename_component(UNFLAG_2INE_SRC "${CMAKE_SOURCE_DIR}/../shared/third_party/2ine" ABSOLUTE)
endif()
set(UNFLAG_2INE_DIR ${CMAKE_BINARY_DIR}/2ine)
# A skipped test exits with this status.
set(UNFLAG_SKIP_STATUS 77)

if(EXISTS "${UNFLAG_2INE_SRC}/CMakeLists.txt" AND EXISTS "${UNFLAG_2INE_SRC}/lx_loader.c")
  set(UNFLAG_2INE_FOUND ON)
  include(ExternalProject)
  # No build type: 2ine is built as its own default (-O0); a release build
  # of it does not link.
  ExternalProject_Add(2ine
    SOURCE_DIR "${UNFLAG_2INE_SRC}"
    BINARY_DIR ${UNFLAG_2INE_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/2ine-stamp
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${UNFLAG_2INE_DIR}/lx_loader ${UNFLAG_2INE_DIR}/lx_dump
      ${UNFLAG_2INE_DIR}/libdoscalls.so ${UNFLAG_2INE_DIR}/lib2ine.so)
  message(STATUS "2ine: built from ${UNFLAG_2INE_SRC} into ${UNFLAG_2INE_DIR}")
else()
  set(UNFLAG_2INE_FOUND OFF)
  set(UNFLAG_2INE_MISSING "2ine's source is not at ${UNFLAG_2INE_SRC} (set UNFLAG_2INE_SRC to a copy of it)")
  message(STATUS "2ine: ${UNFLAG_2INE_MISSING}; the tests that run OS/2 programs under it are skipped")
endif()

# unflag_2ine_test(NAME ARG...): add_test(NAME ARG...) of a test that runs
# 2ine; without 2ine's source, a test of that name that says what is
# missing and is reported as skipped.
function(unflag_2ine_test name)
  if(UNFLAG_2INE_FOUND)
    add_test(NAME ${name} ${ARGN})
  else()
    add_test(NAME ${name} COMMAND sh -c "echo \"skipped: $0\"; exit ${UNFLAG_SKIP_STATUS}"
      "${UNFLAG_2INE_MISSING}")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${UNFLAG_SKIP_STATUS})
  endif()
endfunction()

unflag_2ine_test(os2_runner
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/runner_test.sh ${CMAKE_BINARY_DIR})
