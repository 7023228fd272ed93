# The table of targets (targets.txt), then the freestanding programs: the
# one way each is built (freestanding.cmake), one build function per
# system beside that system's link script and checks, each with its
# program.  The tests and the bench build their own programs for a system
# by the same function.  Each program's name (in its banner and usage) is
# its file's name, given to the compiler as UNFLAG_PROGRAM_NAME.
#
# From the table: UNFLAG_TARGETS, the keys in the table's order;
# UNFLAG_SYSTEMS, each system once, in the order of its first row; and for
# each key K UNFLAG_TARGET_K_SYSTEM, _PROGRAM, _BUILDS (a list), _BITS,
# _RUNNER and _CALLS, its row's fields.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.txt unflag_rows REGEX "^[^#]")
set(UNFLAG_TARGETS)
set(UNFLAG_SYSTEMS)
foreach(row ${unflag_rows})
  string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
  list(LENGTH fields n)
  if(NOT n EQUAL 7)
    message(FATAL_ERROR "targets/targets.txt: a row of ${n} fields, not 7: ${row}")
  endif()
  list(GET fields 0 key)
  list(APPEND UNFLAG_TARGETS ${key})
  set(i 1)
  foreach(column SYSTEM PROGRAM BUILDS BITS RUNNER CALLS)
    list(GET fields ${i} value)
    string(REPLACE "," ";" value "${value}")
    set(UNFLAG_TARGET_${key}_${column} ${value})
    math(EXPR i "${i} + 1")
  endforeach()
  list(APPEND UNFLAG_SYSTEMS ${UNFLAG_TARGET_${key}_SYSTEM})
endforeach()
list(REMOVE_DUPLICATES UNFLAG_SYSTEMS)

include(${CMAKE_CURRENT_LIST_DIR}/freestanding.cmake)
foreach(system ${UNFLAG_SYSTEMS})
  include(${CMAKE_CURRENT_LIST_DIR}/${system}/${system}.cmake)
endforeach()
