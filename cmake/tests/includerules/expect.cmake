# Runs an include rule on a fixture tree, as the build does, and checks its
# outcome: cmake -DRULE=<name> -DARGS=<a;b;...> -DEXPECT=<line;line...> -P expect.cmake
# With EXPECT empty the rule must pass; otherwise it must fail and report
# exactly these violations.
execute_process(
  COMMAND ${CMAKE_COMMAND} "-DRULE=${RULE}" "-DARGS=${ARGS}" -P "${CMAKE_CURRENT_LIST_DIR}/../../IncludeRules.cmake"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
message("${out}")
if(NOT EXPECT)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "rule ${RULE} failed on a tree that keeps it")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "rule ${RULE} passed on a tree that breaks it")
endif()
list(LENGTH EXPECT count)
if(NOT out MATCHES "${count} violation\\(s\\)")
  message(FATAL_ERROR "expected ${count} violation(s)")
endif()
foreach(line IN LISTS EXPECT)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing violation: ${line}")
  endif()
endforeach()
