# fw_add_tests(<target> [QT] [DIR <folder>] [HELD <ms>] LIBS <libs...>)
# Builds every tests/*.cpp (or <folder>/*.cpp) beside the calling
# CMakeLists.txt into one test program and registers each of its GoogleTest
# suites as one CTest entry (cmake/GTestSuites.cmake, read when ctest starts).
# QT: the program's main makes an offscreen QApplication; otherwise a plain main.
# HELD: each suite once more as <target>_held.<suite>, every scripted prompt held
# up for ms on the test clock (FW_HOLD_PROMPTS_MS), as a person reading it would.
# Both mains point HOME and the XDG folders at a fresh temporary folder.
if(FW_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
endif()
set(FW_GTEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/GTestSuites.cmake")
# The hold of the held entries of the windows' tests: past the longest bound of
# any window (a map exchange's 15 s).
set(FW_HELD_PROMPT_MS 20000)

function(fw_add_tests target)
  if(NOT FW_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT" "DIR;HELD" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR tests)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.h)
  list(APPEND srcs ${ARG_SOURCES})
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE fw_qt_test_main)
    target_compile_options(${target} PRIVATE ${FW_QT_TEST_COMPILE_OPTIONS})
    # A precompiled header of its own pays for itself from a handful of
    # sources on; the shared one from the first.
    list(FILTER srcs INCLUDE REGEX "\\.cpp$")
    list(LENGTH srcs count)
    if(FW_PCH_SHARED OR count GREATER_EQUAL 6)
      fw_precompile(${target} TESTS)
    endif()
  else()
    target_link_libraries(${target} PRIVATE fw_test_main)
    target_compile_options(${target} PRIVATE ${FW_TEST_COMPILE_OPTIONS})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    FW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    FW_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}"
    FW_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(suites_caller "${CMAKE_CURRENT_BINARY_DIR}/${target}_ctest.cmake")
  file(GENERATE OUTPUT "${suites_caller}" CONTENT
"set(FW_TEST_TARGET [==[${target}]==])
set(FW_TEST_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(FW_TEST_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(FW_TEST_RESULTS [==[${PROJECT_BINARY_DIR}/Testing/gtest]==])
set(FW_TEST_HOLD_MS [==[${ARG_HELD}]==])
include([==[${FW_GTEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${suites_caller}")
endfunction()
