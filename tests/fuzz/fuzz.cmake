# The libFuzzer harnesses, with UNFLAG_FUZZ on and clang++ as the compiler
# (scripts/fuzz configures a build of its own for them): each harness at
# both int widths, over the sweeper and the common services as every
# program compiles them, on the in-memory system of the unit tests
# (tests/fake/), each named as the host core of its width.
set(fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
set(fuzz_harnesses)
foreach(name session args address)
  foreach(bits 16 32)
    add_executable(fuzz_${name}${bits} ${UNFLAG_CORE_SOURCES}
      ${CMAKE_SOURCE_DIR}/tests/fake/fake_sys.cpp ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp)
    target_compile_definitions(fuzz_${name}${bits} PRIVATE UNFLAG_INT_BITS=${bits}
      UNFLAG_PROGRAM_NAME=$<IF:$<EQUAL:${bits},16>,UNFLAG,UNFLAG2>)
    target_include_directories(fuzz_${name}${bits} PRIVATE ${CMAKE_SOURCE_DIR}
      ${CMAKE_CURRENT_LIST_DIR})
    target_compile_options(fuzz_${name}${bits} PRIVATE -g -O1 ${fuzz_flags})
    target_link_options(fuzz_${name}${bits} PRIVATE ${fuzz_flags})
    set_target_properties(fuzz_${name}${bits} PROPERTIES OUTPUT_NAME ${name}${bits}
      CXX_EXTENSIONS OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    list(APPEND fuzz_harnesses fuzz_${name}${bits})
  endforeach()
endforeach()
add_custom_target(fuzz_harnesses ALL)
add_dependencies(fuzz_harnesses ${fuzz_harnesses})
