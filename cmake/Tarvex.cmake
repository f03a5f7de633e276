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
  # Labelled with the executable's name, so that one folder's tests run alone (ctest -L kernel_tests).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name})
endfunction()
