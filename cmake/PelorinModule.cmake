# pelorin_module(NAME <name> SOURCES <file>... EXPORT <file>... TESTS <file>... BENCHMARK <file>)
#
# Declares an algorithm module from its folder's CMakeLists.txt. The sources are named from the module's folder
# and join pelorin_core with the exports; every other file is named from the project root, as includes are. The
# tests become the executable tests/<name>/<name>_tests, run by CTest, and the benchmark bench/<name>_bench (both
# under the build folder).
function(pelorin_module)
  cmake_parse_arguments(PARSE_ARGV 0 module "" "NAME;BENCHMARK" "SOURCES;EXPORT;TESTS")
  foreach(required NAME SOURCES EXPORT TESTS BENCHMARK)
    if(NOT module_${required})
      message(FATAL_ERROR "pelorin_module in ${CMAKE_CURRENT_SOURCE_DIR}: ${required} is missing")
    endif()
  endforeach()
  if(module_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pelorin_module ${module_NAME}: unexpected arguments ${module_UNPARSED_ARGUMENTS}")
  endif()

  list(TRANSFORM module_EXPORT PREPEND ${PROJECT_SOURCE_DIR}/)
  target_sources(pelorin_core PRIVATE ${module_SOURCES} ${module_EXPORT})

  if(BUILD_TESTING)
    list(TRANSFORM module_TESTS PREPEND ${PROJECT_SOURCE_DIR}/)
    add_executable(${module_NAME}_tests ${module_TESTS})
    set_target_properties(${module_NAME}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/${module_NAME})
    target_link_libraries(${module_NAME}_tests PRIVATE pelorin_core test_support pelorin_host_kit GTest::gtest_main)
    # A run that never ends fails its test instead of holding up the suite.
    gtest_discover_tests(${module_NAME}_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
  endif()

  if(PELORIN_BENCHMARKS)
    add_executable(${module_NAME}_bench ${PROJECT_SOURCE_DIR}/${module_BENCHMARK})
    set_target_properties(${module_NAME}_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
    target_link_libraries(${module_NAME}_bench PRIVATE pelorin_bench_support)
  endif()
endfunction()
