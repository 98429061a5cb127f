# Configures the link rule's project with a case and checks the outcome:
# cmake -DCASE=<keep|broken> -DWORK=<build folder> -P expect.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}" -B "${WORK}" -DCASE=${CASE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
message("${out}")
if(CASE STREQUAL "keep")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the link rule failed on a project that keeps it")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "the link rule passed on a project that breaks it")
endif()
set(expected "target sample (dialogs) links fwapp: sample -> middle -> fwapp")
string(FIND "${out}" "${expected}" at)
if(at EQUAL -1 OR NOT out MATCHES "link rule: 1 violation\\(s\\)")
  message(FATAL_ERROR "expected the one violation: ${expected}")
endif()
