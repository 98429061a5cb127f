# Compile time of the desktop targets: precompiled headers and unity groups.
#
# fw_precompile(<target> CORE|WIDGETS|TESTS)
# The Qt and standard headers that nearly every source of a desktop target
# includes, parsed once per target into a precompiled header instead of once
# per source: most of a small source's compile time goes to them. Sources still
# include what they use; configure with -DFW_PCH=OFF to see a missing include.
#   CORE     the device library (Qt Core, Gui, Xml)
#   WIDGETS  libraries with views and dialogs
#   TESTS    Qt test programs: WIDGETS with GoogleTest and QSignalSpy
option(FW_PCH "Precompile the common headers of the desktop targets" ON)

set(FW_PCH_CORE
  <QByteArray> <QCoreApplication> <QDateTime> <QDomDocument> <QDomElement>
  <QFile> <QHash> <QList> <QMutex> <QObject> <QPointF> <QRectF>
  <QRegularExpression> <QString> <QStringList> <QThread> <QTimer> <QUuid>
  <QVariant> <atomic> <functional> <memory>)
set(FW_PCH_WIDGETS ${FW_PCH_CORE}
  <QColor> <QDialog> <QFont> <QGraphicsItem> <QGraphicsScene> <QGraphicsView>
  <QLabel> <QPainter> <QPushButton> <QSettings> <QStyleOptionGraphicsItem>
  <QVBoxLayout> <QWidget>)
set(FW_PCH_TESTS ${FW_PCH_WIDGETS} <gtest/gtest.h> <QSignalSpy>)

# Shared headers. Built with GCC, WIDGETS and TESTS are each parsed once for
# the whole tree, by an empty library of their own, and reused by every target
# that asks for them. GCC takes a precompiled header only where each macro it
# was built with is defined alike: the owners are built with the definitions
# every user has (the Qt modules' and GoogleTest's) and none of their own;
# macros a user adds must not appear in the precompiled headers, and
# -Winvalid-pch reports any that do. Other compilers get one per target.
set(FW_PCH_SHARED OFF)
if(FW_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(FW_PCH_SHARED ON)
endif()

# What the test programs' own sources are compiled with (cmake/Testing.cmake),
# the shared precompiled header of the tests too. In the optimized builds a
# test program's code is optimized for debugging: -O2 on the GoogleTest and
# Qt Test templates of a test file costs a third more compile time and buys
# the tests nothing; with debug information, it is line tables only (a
# fifth of a test file's compile time; enough for a backtrace). The libraries
# under test keep the build type's options. Qt Test's QFINDTESTDATA paths
# (one per folder) are left out: the tests find their files through
# FW_TEST_DIR.
# Under the sanitizers, a test file's own code leaves out UBSan's null,
# alignment and vptr checks: emitted at every member access and call of the
# GoogleTest and Qt Test templates, they cost a third of a test file's compile
# time. The code under test keeps every check, and AddressSanitizer still
# covers the tests' own accesses.
set(FW_TEST_COMPILE_OPTIONS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>
  $<$<CONFIG:RelWithDebInfo>:-g1>
  $<$<BOOL:${FW_SANITIZE}>:-fno-sanitize=null,alignment,vptr>)
set(FW_QT_TEST_COMPILE_OPTIONS ${FW_TEST_COMPILE_OPTIONS}
  -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)

# ccache caches sources compiled over a precompiled header only when told
# that the header's macros and time stamps may be left out of its key.
function(fw_pch_launcher target)
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${launcher}")
  endif()
endfunction()

function(fw_pch_owner owner set)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/pch/${owner}.cpp CONTENT "")
  add_library(${owner} STATIC ${PROJECT_BINARY_DIR}/pch/${owner}.cpp)
  target_link_libraries(${owner} PRIVATE ${ARGN})
  target_precompile_headers(${owner} PRIVATE ${FW_PCH_${set}})
  fw_pch_launcher(${owner})
endfunction()

if(FW_PCH_SHARED)
  fw_pch_owner(fw_widgets_pch WIDGETS Qt6::Widgets Qt6::Xml)
  if(FW_BUILD_TESTS)
    fw_pch_owner(fw_tests_pch TESTS Qt6::Widgets Qt6::Xml Qt6::Test GTest::gtest)
    target_compile_options(fw_tests_pch PRIVATE ${FW_QT_TEST_COMPILE_OPTIONS})
  endif()
endif()

function(fw_precompile target set)
  if(NOT FW_PCH)
    return()
  endif()
  if(FW_PCH_SHARED AND set STREQUAL "WIDGETS")
    target_precompile_headers(${target} REUSE_FROM fw_widgets_pch)
  elseif(FW_PCH_SHARED AND set STREQUAL "TESTS")
    target_precompile_headers(${target} REUSE_FROM fw_tests_pch)
  else()
    target_precompile_headers(${target} PRIVATE ${FW_PCH_${set}})
  endif()
  fw_pch_launcher(${target})
endfunction()

# fw_unity_groups(<target> <folder> "<group>: <file> <file>..." ...)
# The sources named in one group (file names without .cpp, in <folder> under
# the calling CMakeLists.txt) compile as one translation unit: the headers
# they share and the inline code they instantiate are compiled once per group.
# Every other source, a new one too, still compiles alone. A group holds files
# whose file-local names (anonymous namespaces, static functions) differ.
function(fw_unity_groups target folder)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A test fixture in an anonymous namespace is fine in its own file; GCC
  # warns about it once the file is included into a group's source.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  foreach(group IN LISTS ARGN)
    if(NOT group MATCHES "^([A-Za-z0-9_]+):(.*)$")
      message(FATAL_ERROR "fw_unity_groups(${target}): \"${group}\" is not \"<group>: <file>...\"")
    endif()
    set(name ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "[^ ]+" files "${CMAKE_MATCH_2}")
    foreach(file IN LISTS files)
      cmake_path(SET path NORMALIZE "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${file}.cpp")
      if(NOT EXISTS ${path})
        message(FATAL_ERROR "fw_unity_groups(${target}): group ${name} names ${folder}/${file}.cpp, which does not exist")
      endif()
      set_property(SOURCE ${path} PROPERTY UNITY_GROUP ${name})
    endforeach()
  endforeach()
endfunction()

# The linker. On two cores the links of the large test programs are a good
# share of a clean build, and GNU ld is the slowest linker GCC can drive: lld,
# else gold, where the compiler links with it. -DFW_LINKER=bfd (or gold, lld)
# names one.
set(FW_LINKER "" CACHE STRING "Linker passed as -fuse-ld (empty: lld, else gold, where found)")
set(fw_linker ${FW_LINKER})
if(NOT fw_linker)
  include(CheckLinkerFlag)
  foreach(ld IN ITEMS lld gold)
    check_linker_flag(CXX -fuse-ld=${ld} FW_LINKS_WITH_${ld})
    if(FW_LINKS_WITH_${ld})
      set(fw_linker ${ld})
      break()
    endif()
  endforeach()
endif()
if(fw_linker)
  add_link_options(-fuse-ld=${fw_linker})
endif()
