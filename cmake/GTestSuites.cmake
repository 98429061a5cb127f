# Read by ctest before a run (fw_add_tests puts it in TEST_INCLUDE_FILES):
# registers one CTest entry per GoogleTest suite of one test program, so a
# program starts once per suite rather than once per case. Every entry writes
# its cases' results to Testing/gtest/<entry>.xml; a failing case is named in
# the entry's output ("[  FAILED  ] Suite.Case").
#
# Set by the generated caller: FW_TEST_TARGET, FW_TEST_PROGRAM, FW_TEST_WORKDIR,
# FW_TEST_RESULTS, and FW_TEST_HOLD_MS (empty: no held entries; else each suite
# again as <target>_held.<suite> with its prompts held that long).
#
# Without the times of an earlier run (a clean tree), ctest starts the
# entries with the most cases first, so that a long suite does not start last.
# A suite whose few cases run long (tables of rows, waits on peers) is listed
# below with the seconds it takes on two cores: its entries start first.
set(FW_TEST_SECONDS
  app_tests.WorkflowCloseMore=120 app_tests.WorkflowClose=145
  dialogs_properties_tests.KXAConfigurationDialogTest=70
  vntadmin_tests.VntadminUserErrors=37 vntadmin_tests.Commands/VntadminGoldenFamily=32
  dialogs_properties_tests.SensorDialogProgram=30
  dialogs_properties_tests.KXAConfigurationGatewayTest=27
  dialogs_exchange_tests.RuvelaDialogTest=26
  dialogs_firmware_tests.UpdateRunTest=16 dialogs_firmware_tests.PushWizardTest=16
  dialogs_properties_tests.KXAUsbWorker=15 pt7cli_tests.Pt7CliHostileInput=15
  dialogs_service_tests.ResetWizard=14 app_tests.AutosaveKill=13
  dialogs_properties_tests.EveryWayOut/KXAConfigurationSilentRestore=13
  dialogs_firmware_tests.EveryWayOut/PushWizardSilentMove=12)
# Time-out of an entry: FW_TEST_CASE_TIMEOUT seconds for each of its cases, at
# least FW_TEST_MIN_TIMEOUT: a loaded machine with two cores runs a case many
# times slower than an idle one.
set(FW_TEST_CASE_TIMEOUT 60)
set(FW_TEST_MIN_TIMEOUT 300)
# Exit code of a test main whose cases were all skipped (no PostgreSQL test
# cluster, for example): CTest reports the entry as skipped.
set(FW_TEST_SKIP_CODE 77)

set(_fw_suites_script "${CMAKE_CURRENT_LIST_FILE}")

function(fw_register_suites)
  set(list_file "${FW_TEST_WORKDIR}/${FW_TEST_TARGET}_suites${FW_TEST_HOLD_MS}.cmake")
  if(NOT EXISTS "${FW_TEST_PROGRAM}")
    add_test("${FW_TEST_TARGET}.NOT_BUILT" "${FW_TEST_PROGRAM}")
    return()
  endif()
  if(EXISTS "${list_file}" AND NOT "${FW_TEST_PROGRAM}" IS_NEWER_THAN "${list_file}"
     AND NOT "${_fw_suites_script}" IS_NEWER_THAN "${list_file}")
    include("${list_file}")
    return()
  endif()

  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${FW_TEST_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${FW_TEST_WORKDIR}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  if(NOT rc EQUAL 0)
    # An entry that fails with the program's own words.
    add_test("${FW_TEST_TARGET}.LIST_FAILED" "${FW_TEST_PROGRAM}" --gtest_list_tests)
    set_tests_properties("${FW_TEST_TARGET}.LIST_FAILED" PROPERTIES
      WORKING_DIRECTORY "${FW_TEST_WORKDIR}" ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    return()
  endif()

  # "Suite." lines, each followed by its "  Case" lines; comments after "#"
  # give type and value parameters. Semicolons can only be in comments.
  string(REPLACE ";" "" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      set(count_${suite} 0)
      if(NOT suite MATCHES "(^|/)DISABLED_")
        list(APPEND suites "${suite}")
      endif()
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR count_${suite} "${count_${suite}} + 1")
      endif()
    endif()
  endforeach()

  set(text "# ${FW_TEST_TARGET}: one entry per suite, from --gtest_list_tests\n")
  foreach(suite IN LISTS suites)
    if(count_${suite} EQUAL 0)
      continue()
    endif()
    set(name "${FW_TEST_TARGET}.${suite}")
    string(REPLACE "/" "_" file_name "${name}")
    # A suite and its held run share their files (screenshots, the working
    # folder): never both at once.
    set(lock "")
    if(FW_TEST_HOLD_MS)
      set(lock " RESOURCE_LOCK [==[${name}]==]")
    endif()
    set(cost ${count_${suite}})
    foreach(entry IN LISTS FW_TEST_SECONDS)
      if(entry MATCHES "^(.*)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL name AND CMAKE_MATCH_2 GREATER cost)
        set(cost ${CMAKE_MATCH_2})
      endif()
    endforeach()
    math(EXPR timeout "${count_${suite}} * ${FW_TEST_CASE_TIMEOUT}")
    if(timeout LESS FW_TEST_MIN_TIMEOUT)
      set(timeout ${FW_TEST_MIN_TIMEOUT})
    endif()
    string(APPEND text
      "add_test([==[${name}]==] [==[${FW_TEST_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==]"
      " [==[--gtest_output=xml:${FW_TEST_RESULTS}/${file_name}.xml]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${FW_TEST_WORKDIR}]==]"
      " ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${timeout} COST ${cost} SKIP_RETURN_CODE ${FW_TEST_SKIP_CODE}"
      " LABELS [==[${FW_TEST_TARGET}]==]${lock})\n")
    if(FW_TEST_HOLD_MS)
      set(held "${FW_TEST_TARGET}_held.${suite}")
      string(REPLACE "/" "_" file_name "${held}")
      string(APPEND text
        "add_test([==[${held}]==] [==[${FW_TEST_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==]"
        " [==[--gtest_output=xml:${FW_TEST_RESULTS}/${file_name}.xml]==])\n"
        "set_tests_properties([==[${held}]==] PROPERTIES WORKING_DIRECTORY [==[${FW_TEST_WORKDIR}]==]"
        " ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;FW_HOLD_PROMPTS_MS=${FW_TEST_HOLD_MS}]==]"
        " TIMEOUT ${timeout} COST ${cost} SKIP_RETURN_CODE ${FW_TEST_SKIP_CODE}"
        " LABELS [==[${FW_TEST_TARGET}_held]==]${lock})\n")
    endif()
  endforeach()
  file(WRITE "${list_file}" "${text}")
  include("${list_file}")
endfunction()

fw_register_suites()
