# The OS/2 services on the stand-in, and the start-up of the real program.
add_executable(os2_services_test
  ${CMAKE_CURRENT_LIST_DIR}/services_test.cpp
  $<TARGET_OBJECTS:unflag_os2_services>
  $<TARGET_OBJECTS:unflag_os2_standin>)
target_include_directories(os2_services_test PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(os2_services_test PRIVATE -Wall -Wextra)
target_link_libraries(os2_services_test PRIVATE unflag_core32 GTest::gtest_main)
gtest_discover_tests(os2_services_test TEST_PREFIX "os2." DISCOVERY_MODE PRE_TEST)

add_test(NAME os2_startup
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/startup_test.sh ${CMAKE_BINARY_DIR}/unflag2)
