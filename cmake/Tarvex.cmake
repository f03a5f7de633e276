# tarvex_add_tests(<name> SOURCES ... LIBS ...)
# One GoogleTest executable per folder; CTest runs it once per test suite (cmake/TarvexTestSuites.cmake).
set(TARVEX_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/TarvexTestSuites.cmake")

function(tarvex_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARVEX_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES TARVEX_TEST_PROGRAM ON)
  # Most of a test file's compile is reading the same headers (GoogleTest, Qt, the layers below):
  # compiled a few files at a time, a test program reads them a few times instead of once per file.
  if(TARVEX_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TARVEX_UNITY_BATCH})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarvex_options GTest::gtest GTest::gmock GTest::gtest_main)
  # The tests' own code gains nothing from optimisation, while the test build's -Og makes every
  # assertion macro cost code generation: unoptimised, the sanitized test sources compile in about
  # 40% less time. The libraries under test keep the build type's flags.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # The undefined-behaviour checks stay on the code under test; on the tests' own sources they
  # cost a quarter of each compilation and look at little but assertion plumbing. The address
  # checks stay everywhere.
  if(TARVEX_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
  # Labelled with the executable's name, so that one folder's tests run alone (ctest -L kernel_tests).
  # The suites are listed when CTest runs (and again only when the program changed), so a build
  # never has to start the sanitized programs.
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS \"$<TARGET_FILE:${name}>\")
  if(NOT EXISTS \"${tests_file}\" OR NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${name}>\")
    set(TEST_EXECUTABLE \"$<TARGET_FILE:${name}>\")
    set(TEST_NAME ${name})
    set(TESTS_FILE \"${tests_file}\")
    include(\"${TARVEX_TEST_SUITES_SCRIPT}\")
    tarvex_list_test_suites()
  endif()
  include(\"${tests_file}\")
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
