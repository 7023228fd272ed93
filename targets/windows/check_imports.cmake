# cmake -DOBJDUMP=... -DEXE=... -P check_imports.cmake
# UNFLAGN.EXE may import from KERNEL32.dll and from nothing else.
execute_process(COMMAND ${OBJDUMP} -p ${EXE}
  OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]*" dlls "${dump}")
if(NOT dlls STREQUAL "DLL Name: KERNEL32.dll")
  file(REMOVE ${EXE})
  message(FATAL_ERROR "${EXE} must import KERNEL32.dll only, found: ${dlls}")
endif()
