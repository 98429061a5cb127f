# Include rules of the tree: which file may include or link what.
#
# Each rule is a function fw_rule_<name>(<out_var> ...) that returns its
# violations, one line each, and runs the same way in two places:
#   - in the build: fw_include_rule(<target> RULE <name> FILES <files...> ARGS ...)
#     adds a step that <target> depends on; it runs the rule again whenever one
#     of FILES changes and fails the build on a violation;
#   - by hand or from a test, on any tree:
#       cmake -DRULE=<name> -DARGS=<a;b;...> -P cmake/IncludeRules.cmake
#     exits with an error and prints every violation.
# A new rule is one more fw_rule_<name> function below; the call sites stay the
# same. Rules that look at targets rather than files (what a target links) run
# at configure time instead, from the CMakeLists that made the target.

# The names a file includes, as written between the quotes or brackets.
function(fw_included_names file out_var)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# Layers: fw_rule_layers(<out_var> <root> <layer>...) with the layers lowest
# first, each a folder under <root>; a folder inside a layer's folder belongs to
# that layer. A header (*.h) may include headers of its own layer or a lower one
# only. Includes are matched by file name, as every layer folder is on the
# include path. Sources may reach up: the default services (KXServices) are
# defined in the lowest layer over the records and gateways they hand out.
function(fw_rule_layers out_var root)
  set(layers ${ARGN})
  get_filename_component(root "${root}" ABSOLUTE)
  set(rank 0)
  set(known_names)
  foreach(layer IN LISTS layers)
    if(NOT IS_DIRECTORY "${root}/${layer}")
      list(APPEND violations "${layer}: no such layer folder under ${root}")
    endif()
    file(GLOB_RECURSE files RELATIVE "${root}" "${root}/${layer}/*.h" "${root}/${layer}/*.cpp")
    foreach(f IN LISTS files)
      get_filename_component(name "${f}" NAME)
      if(DEFINED _fw_layer_of_${name})
        list(APPEND violations "${f}: its name is also ${_fw_path_of_${name}}; includes by name would be ambiguous")
      endif()
      set(_fw_layer_of_${name} ${rank})
      set(_fw_path_of_${name} "${f}")
      list(APPEND known_names "${name}")
    endforeach()
    set(_fw_layer_name_${rank} "${layer}")
    math(EXPR rank "${rank} + 1")
  endforeach()
  foreach(name IN LISTS known_names)
    set(f "${_fw_path_of_${name}}")
    if(NOT f MATCHES "\\.h$")
      continue()
    endif()
    set(own ${_fw_layer_of_${name}})
    fw_included_names("${root}/${f}" includes)
    foreach(inc IN LISTS includes)
      get_filename_component(inc_name "${inc}" NAME)
      if(DEFINED _fw_layer_of_${inc_name} AND _fw_layer_of_${inc_name} GREATER own)
        set(higher ${_fw_layer_of_${inc_name}})
        list(APPEND violations
          "${f}: includes \"${inc}\" of layer ${_fw_layer_name_${higher}}, above its own layer ${_fw_layer_name_${own}}")
      endif()
    endforeach()
  endforeach()
  set(${out_var} "${violations}" PARENT_SCOPE)
endfunction()

# Forbidden include: fw_rule_forbidden_include(<out_var> <root> <header> <folder>...)
# No file (*.h, *.cpp) under the folders of <root> includes a file named
# <header>, by any path. The dialogs and the demonstration reach the
# commissioning window through DialogHost, never through mainwindow.h.
function(fw_rule_forbidden_include out_var root header)
  get_filename_component(root "${root}" ABSOLUTE)
  set(violations)
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE files RELATIVE "${root}" "${root}/${folder}/*.h" "${root}/${folder}/*.cpp")
    list(SORT files)
    foreach(f IN LISTS files)
      fw_included_names("${root}/${f}" includes)
      foreach(inc IN LISTS includes)
        get_filename_component(inc_name "${inc}" NAME)
        if(inc_name STREQUAL header)
          list(APPEND violations "${f}: includes \"${inc}\", which ${folder} may not see")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out_var} "${violations}" PARENT_SCOPE)
endfunction()

# What targets link (configure time, once every target exists):
# fw_check_links_avoid(<forbidden> FOLDERS <folder>...) fails the configure
# when a target made under one of the folders (relative to the top source
# folder) links <forbidden>, directly or through other libraries.
function(_fw_targets_below dir out_var)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _fw_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out_var} "${targets}" PARENT_SCOPE)
endfunction()

# The chain "a -> b -> <forbidden>" from target, empty when it does not reach
# it; <seen_var> holds the targets walked so far.
function(_fw_link_chain target forbidden seen_var out_var)
  set(seen ${${seen_var}} ${target})
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  get_target_property(type ${target} TYPE)
  set(deps)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND deps ${direct})
    endif()
  endif()
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND deps ${iface})
  endif()
  set(chain "")
  foreach(dep IN LISTS deps)
    if(dep MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(dep "${CMAKE_MATCH_1}")
    endif()
    if(dep STREQUAL forbidden)
      set(chain "${target} -> ${dep}")
      break()
    endif()
    if(dep MATCHES "^\\$<" OR NOT TARGET "${dep}" OR dep IN_LIST seen)
      continue()
    endif()
    _fw_link_chain(${dep} ${forbidden} seen below)
    if(below)
      set(chain "${target} -> ${below}")
      break()
    endif()
  endforeach()
  set(${seen_var} ${seen} PARENT_SCOPE)
  set(${out_var} "${chain}" PARENT_SCOPE)
endfunction()

function(fw_check_links_avoid forbidden)
  cmake_parse_arguments(ARG "" "" "FOLDERS" ${ARGN})
  _fw_targets_below("${CMAKE_SOURCE_DIR}" targets)
  set(violations)
  foreach(t IN LISTS targets)
    get_target_property(dir ${t} SOURCE_DIR)
    foreach(folder IN LISTS ARG_FOLDERS)
      string(FIND "${dir}/" "${CMAKE_SOURCE_DIR}/${folder}/" at)
      if(at EQUAL 0)
        set(seen)
        _fw_link_chain(${t} ${forbidden} seen chain)
        if(chain)
          list(APPEND violations "target ${t} (${folder}) links ${forbidden}: ${chain}")
        endif()
      endif()
    endforeach()
  endforeach()
  if(violations)
    list(LENGTH violations count)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "link rule: ${count} violation(s):\n  ${text}\n")
  endif()
endfunction()

# Runs a rule and stops with every violation it found.
function(fw_run_include_rule rule)
  if(NOT COMMAND fw_rule_${rule})
    message(FATAL_ERROR "IncludeRules: no rule named \"${rule}\"")
  endif()
  cmake_language(CALL fw_rule_${rule} violations ${ARGN})
  if(violations)
    list(LENGTH violations count)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "include rule \"${rule}\": ${count} violation(s):\n  ${text}\n")
  endif()
endfunction()

# In the build: <target> depends on a step that runs the rule; the step runs
# again when one of FILES changes (add new files through a CONFIGURE_DEPENDS
# glob so that the list follows the tree).
function(fw_include_rule target)
  cmake_parse_arguments(ARG "" "RULE" "FILES;ARGS" ${ARGN})
  # The rule runs once now as well, so a violation stops the configure before
  # a long build starts.
  fw_run_include_rule(${ARG_RULE} ${ARG_ARGS})
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_${ARG_RULE}.rule")
  list(JOIN ARG_ARGS "$<SEMICOLON>" args)
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} "-DRULE=${ARG_RULE}" "-DARGS=${args}" -P "${FW_INCLUDE_RULES_FILE}"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${ARG_FILES} "${FW_INCLUDE_RULES_FILE}"
    COMMENT "Checking include rule ${ARG_RULE} for ${target}"
    VERBATIM)
  add_custom_target(${target}_${ARG_RULE}_rule DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_${ARG_RULE}_rule)
endfunction()

set(FW_INCLUDE_RULES_FILE "${CMAKE_CURRENT_LIST_FILE}")

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED RULE)
    message(FATAL_ERROR "usage: cmake -DRULE=<name> -DARGS=<a;b;...> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  fw_run_include_rule(${RULE} ${ARGS})
endif()

# The rules' own tests, on small fixture trees.
if(FW_BUILD_TESTS AND NOT CMAKE_SCRIPT_MODE_FILE)
  set(_fw_rule_fixtures "${CMAKE_CURRENT_LIST_DIR}/tests/includerules")
  add_test(NAME include_rules.layers_keep
    COMMAND ${CMAKE_COMMAND} -DRULE=layers
      "-DARGS=${_fw_rule_fixtures}/clean$<SEMICOLON>low$<SEMICOLON>mid$<SEMICOLON>high"
      -P "${_fw_rule_fixtures}/expect.cmake")
  add_test(NAME include_rules.layers_upward
    COMMAND ${CMAKE_COMMAND} -DRULE=layers
      "-DARGS=${_fw_rule_fixtures}/upward$<SEMICOLON>low$<SEMICOLON>mid$<SEMICOLON>high"
      "-DEXPECT=low/clock.h: includes \"top.h\" of layer high, above its own layer low$<SEMICOLON>mid/parts/part.h: includes \"top.h\" of layer high, above its own layer mid"
      -P "${_fw_rule_fixtures}/expect.cmake")
  add_test(NAME include_rules.forbidden_include_keep
    COMMAND ${CMAKE_COMMAND} -DRULE=forbidden_include
      "-DARGS=${_fw_rule_fixtures}/clean$<SEMICOLON>mainwindow.h$<SEMICOLON>dialogs$<SEMICOLON>demo"
      -P "${_fw_rule_fixtures}/expect.cmake")
  add_test(NAME include_rules.forbidden_include_broken
    COMMAND ${CMAKE_COMMAND} -DRULE=forbidden_include
      "-DARGS=${_fw_rule_fixtures}/upward$<SEMICOLON>mainwindow.h$<SEMICOLON>dialogs$<SEMICOLON>demo"
      "-DEXPECT=demo/demoview.h: includes \"mainwindow.h\", which demo may not see$<SEMICOLON>dialogs/sample/sampledialog.cpp: includes \"../../app/mainwindow.h\", which dialogs may not see"
      -P "${_fw_rule_fixtures}/expect.cmake")
  # The link rule on a small project: it configures when no target under its
  # dialogs links the application, and fails naming the chain when one does.
  foreach(case keep broken)
    add_test(NAME include_rules.links_avoid_${case}
      COMMAND ${CMAKE_COMMAND} -DCASE=${case} "-DWORK=${PROJECT_BINARY_DIR}/include_rules/links_${case}"
        -P "${_fw_rule_fixtures}/links/expect.cmake")
  endforeach()
endif()
