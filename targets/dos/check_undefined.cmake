# cmake -DNM=... -DELF=... -P check_undefined.cmake
# A DOS program has no library behind it: its link must leave nothing
# undefined.
execute_process(COMMAND ${NM} -u ${ELF} OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -u ${ELF} failed")
endif()
if(NOT undefined STREQUAL "")
  message(FATAL_ERROR "${ELF}: undefined:\n${undefined}")
endif()
