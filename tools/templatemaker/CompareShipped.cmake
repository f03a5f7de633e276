# Rebuilds the template set into OUTPUT and fails on any file that differs from, is missing from or
# is extra to the set in SHIPPED.
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${MAKER}" "${OUTPUT}" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the template maker failed: ${made}")
endif()
file(GLOB_RECURSE rebuilt RELATIVE "${OUTPUT}" "${OUTPUT}/*")
file(GLOB_RECURSE shipped RELATIVE "${SHIPPED}" "${SHIPPED}/*")
list(SORT rebuilt)
list(SORT shipped)
if(NOT rebuilt STREQUAL shipped)
  message(FATAL_ERROR "the shipped set differs from the rebuilt one:\n shipped ${shipped}\n rebuilt ${rebuilt}\n"
                      "run: MakeTemplates resources/Documents")
endif()
foreach(name IN LISTS rebuilt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}/${name}" "${SHIPPED}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${name} differs from the rebuilt template; run: MakeTemplates resources/Documents")
  endif()
endforeach()
