# tarvex_add_tests(<name> SOURCES ... LIBS ...)
# One GoogleTest executable per folder; tests are listed when CTest runs, so a build never
# has to start the (sanitized) test programs.
function(tarvex_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARVEX_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarvex_options GTest::gtest GTest::gmock GTest::gtest_main)
  # The tests' own code gains nothing from optimisation, while the test build's -O1 makes every
  # assertion macro cost code generation: unoptimised, the sanitized test sources compile in about
  # 40% less time. The libraries under test keep the build type's flags.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # Labelled with the executable's name, so that one folder's tests run alone (ctest -L kernel_tests).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name})
endfunction()
