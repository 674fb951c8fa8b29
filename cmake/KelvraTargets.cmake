# Helpers that every folder uses to declare its targets.
#
#   kelvra_library(<target> TIER <tier> [QT] [DEPS <libs>...] [PRIVATE_DEPS <libs>...]
#                  [SOURCES <files>...])
#       A static library of every .cpp below the calling folder (or the SOURCES given), but for
#       sub-folders that have a CMakeLists.txt of their own. Headers
#       are included from src/ ("platform/foundation/date.h"). Only libraries marked QT may
#       see Qt: platform/graphics and the hosts. TIER is one of KELVRA_TIERS below: a library
#       links libraries of its own tier or lower ones only, and no two libraries link each other,
#       however far round (kelvra_check_layering).
#   kelvra_tier(<target> <tier>)
#       Puts a library made by other means (the development backend's) under the same rules.
#   kelvra_test([PROGRAM <name>] [LABELS <labels>...] [DEPS <libs>...])
#       One GoogleTest executable of every .cpp below the calling tests folder, registered with
#       CTest and labelled (unit when no label is given). Folders that name the same PROGRAM
#       build one executable together, of all their sources, with all their labels and libraries:
#       what those sources share (GoogleTest, the subsystem's headers) is then compiled once.
#       Sets KELVRA_TEST_PROGRAM in the caller to the executable's target name.
#   kelvra_bench(<name> SOURCES <files>... DEPS <libs>...)
#       One Google Benchmark program, built with the target "benchmarks" (not by default).

set_property(GLOBAL PROPERTY KELVRA_LIBRARIES "")

# The tiers, bottom to top.
#   platform-base   plain values and services of the system: foundation, geometry, flex layout
#   platform        storage, network, the drawing engine, third-party service stand-ins
#   platform-kits   the view tree, the chart package, the map kit
#   app-model       the application's model and services: categories, forecast, accounts,
#                   analytics, core, data, search and table models, settings
#   app-look        the style catalogue: themes, fonts, named images, row styles
#   app-kit         the UI kit, the form kit and the chart kit
#   app-features    one feature each: table, widgets, offers, alerts, chat, map, search, ...
#   app-screens     screens that assemble features: home, root, side menu, spot
#   app-entry       the application delegate
#   host            the desktop host and its catalogue
#   tests           the shared test doubles
# The development backend's libraries link nothing of the program and stand at platform-base.
set(KELVRA_TIERS platform-base platform platform-kits app-model app-look app-kit app-features app-screens
    app-entry host tests)

define_property(TARGET PROPERTY KELVRA_TIER
  BRIEF_DOCS "The library's tier (an index into KELVRA_TIERS)" FULL_DOCS "Set by kelvra_library(TIER)")

function(kelvra_tier target tier)
  list(FIND KELVRA_TIERS "${tier}" index)
  if(index LESS 0)
    message(FATAL_ERROR "${target}: unknown tier \"${tier}\" (one of: ${KELVRA_TIERS})")
  endif()
  set_target_properties(${target} PROPERTIES KELVRA_TIER ${index})
  set_property(GLOBAL APPEND PROPERTY KELVRA_LIBRARIES ${target})
endfunction()

function(kelvra_library target)
  cmake_parse_arguments(ARG "QT" "TIER" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(NOT ARG_TIER)
    message(FATAL_ERROR "kelvra_library(${target}) needs a TIER (one of: ${KELVRA_TIERS})")
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    # A sub-folder with a CMakeLists.txt of its own is a library of its own.
    file(GLOB_RECURSE nested LIST_DIRECTORIES false ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list ${nested})
      get_filename_component(dir ${list} DIRECTORY)
      list(FILTER sources EXCLUDE REGEX "^${dir}/")
    endforeach()
  endif()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE kelvra_compiler_options ${ARG_PRIVATE_DEPS})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    kelvra_precompiled_headers(${target} library)
  else()
    # A folder with headers only so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  set_target_properties(${target} PROPERTIES KELVRA_QT "${ARG_QT}")
  kelvra_tier(${target} ${ARG_TIER})
endfunction()

define_property(TARGET PROPERTY KELVRA_QT
  BRIEF_DOCS "The target may include Qt headers" FULL_DOCS "Set by kelvra_library(QT)")

define_property(TARGET PROPERTY KELVRA_TEST_LABELS
  BRIEF_DOCS "The CTest labels of a test program" FULL_DOCS "Set by kelvra_test(LABELS)")

function(kelvra_test)
  cmake_parse_arguments(ARG "" "PROGRAM;BATCH" "LABELS;DEPS" ${ARGN})
  if(ARG_PROGRAM)
    set(name ${ARG_PROGRAM})
  else()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" name "test_${rel}")
  endif()
  set(KELVRA_TEST_PROGRAM ${name} PARENT_SCOPE)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A sub-folder with a CMakeLists.txt of its own is a test program of its own.
  file(GLOB_RECURSE nested LIST_DIRECTORIES false ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list ${nested})
    get_filename_component(dir ${list} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${dir}/")
  endforeach()
  if(NOT sources)
    return()  # a folder whose tests are still to come
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(TARGET ${name})
    # Another folder's part of the same program. BATCH names a unit of its own for this folder's
    # sources, for a program whose one unit would be long enough to end a cold build alone; every
    # other source of the program stays in the program's main unit.
    target_sources(${name} PRIVATE ${sources})
    if(ARG_BATCH)
      set_source_files_properties(${sources} TARGET_DIRECTORY ${name} PROPERTIES UNITY_GROUP ${ARG_BATCH})
      set_target_properties(${name} PROPERTIES UNITY_BUILD_MODE GROUP)
    else()
      set_source_files_properties(${sources} TARGET_DIRECTORY ${name} PROPERTIES UNITY_GROUP main)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set_property(TARGET ${name} APPEND PROPERTY KELVRA_TEST_LABELS ${ARG_LABELS})
    return()
  endif()
  # Each test process keeps its user defaults, databases and caches in a data directory of its own,
  # so tests running side by side never see each other's settings (nor the user's).
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/temporary_home.cpp)
  # A test program is compiled as one unit: what its sources share (GoogleTest, the subsystem's
  # headers and their templates) is then compiled once, and nobody edits one test file alone for long.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 0 KELVRA_TEST_LABELS "${ARG_LABELS}")
  set_source_files_properties(${sources} ${PROJECT_SOURCE_DIR}/tests/temporary_home.cpp PROPERTIES UNITY_GROUP main)
  target_link_libraries(${name} PRIVATE kelvra_compiler_options kelvra_test_support kelvra_test_main
    GTest::gtest GTest::gmock ${ARG_DEPS})
  kelvra_precompiled_headers(${name} test)
  # Tests start the development backend: a test program is ready once it is built too. A link
  # dependency, not a target one, so that the program's compile does not wait for the backend.
  if(TARGET devbackend)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:devbackend>)
  endif()
  # The code under test comes optimised from its libraries; the test program's own unit is compiled
  # for debugging, which takes about 40 % less time than -O2 for what is most of a cold build.
  # In these configurations a test program carries no debug information either: its own unit is
  # compiled without it and the libraries' is left out when linking, which makes the link five
  # times faster and the program a third of the size (mold drops the symbol table with it, so a
  # debugger shows no names there). The debug, asan and tsan presets keep everything.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og -g0>)
  target_link_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:LINKER:--strip-debug>)
  # CTest lists the program's suites when it starts (cmake/KelvraTestSuites.cmake) and runs each
  # suite in a process of its own, forked by the program's suite server (tests/support/suite_server)
  # but under a sanitizer, whose run a process per suite started afresh serves best.
  set(launcher "")
  if(NOT KELVRA_SANITIZE)
    set(launcher "$<TARGET_FILE:kelvra_test_launcher>")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${launcher})
  endif()
  set(suites_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  string(CONCAT suites_text
    "set(KTS_PROGRAM [==[$<TARGET_FILE:${name}>]==])\n"
    "set(KTS_LAUNCHER [==[${launcher}]==])\n"
    "set(KTS_DIRECTORY [==[${CMAKE_CURRENT_SOURCE_DIR}]==])\n"
    "set(KTS_LABELS [==[$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${name},KELVRA_TEST_LABELS>>]==])\n"
    "set(KTS_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_list.cmake]==])\n"
    "include([==[${PROJECT_SOURCE_DIR}/cmake/KelvraTestSuites.cmake]==])\n")
  file(GENERATE OUTPUT "${suites_script}" CONTENT "${suites_text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${suites_script}")
endfunction()

function(kelvra_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelvra_compiler_options benchmark::benchmark_main ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  add_dependencies(benchmarks ${name})
endfunction()

# Adds every sub-folder of the calling folder that has a CMakeLists.txt.
function(kelvra_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Layering: no library but those marked QT may see Qt, directly or through what it links publicly;
# a library links only libraries of its own tier or lower ones; the links between the project's
# libraries (private ones included) form no cycle.
function(_kelvra_public_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    if(libs)
      foreach(l ${libs})
        if(NOT l MATCHES "LINK_ONLY")
          list(APPEND queue ${l})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The project's libraries that a library links directly, privately or publicly.
function(_kelvra_project_links target libraries out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  set(result "")
  if(links)
    foreach(l ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(TARGET ${l})
        get_target_property(aliased ${l} ALIASED_TARGET)
        if(aliased)
          set(l ${aliased})
        endif()
      endif()
      if(l IN_LIST libraries AND NOT l IN_LIST result)
        list(APPEND result ${l})
      endif()
    endforeach()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_kelvra_check_tiers_and_cycles libraries)
  foreach(t ${libraries})
    _kelvra_project_links(${t} "${libraries}" links)
    set(links_${t} ${links})
    get_target_property(tier ${t} KELVRA_TIER)
    foreach(l ${links})
      get_target_property(ltier ${l} KELVRA_TIER)
      if(ltier GREATER tier)
        list(GET KELVRA_TIERS ${tier} name)
        list(GET KELVRA_TIERS ${ltier} lname)
        message(FATAL_ERROR "Layering: ${t} (tier ${name}) links ${l} (tier ${lname}), a higher tier. "
                            "Move what ${t} needs of ${l} down, or hand it in from above.")
      endif()
    endforeach()
  endforeach()

  # Take away, again and again, the libraries that link none of the remaining ones; what remains
  # lies on a cycle or leads into one.
  set(remaining ${libraries})
  while(TRUE)
    set(removable "")
    foreach(t ${remaining})
      set(leaf TRUE)
      foreach(l ${links_${t}})
        if(l IN_LIST remaining)
          set(leaf FALSE)
          break()
        endif()
      endforeach()
      if(leaf)
        list(APPEND removable ${t})
      endif()
    endforeach()
    if(NOT removable)
      break()
    endif()
    list(REMOVE_ITEM remaining ${removable})
  endwhile()
  if(remaining)
    # Walk remaining links until a library comes round again: that stretch is a cycle.
    list(GET remaining 0 t)
    set(path "")
    while(NOT t IN_LIST path)
      list(APPEND path ${t})
      foreach(l ${links_${t}})
        if(l IN_LIST remaining)
          set(t ${l})
          break()
        endif()
      endforeach()
    endwhile()
    list(FIND path ${t} start)
    list(SUBLIST path ${start} -1 cycle)
    list(APPEND cycle ${t})
    string(REPLACE ";" " -> " cycle "${cycle}")
    message(FATAL_ERROR "Layering: the libraries link each other round: ${cycle}")
  endif()
endfunction()

# For the include check (tests/build/check_includes.cmake): each library of src/ with its folder
# and every library it reaches through its links, itself included.
function(_kelvra_write_link_closures libraries file)
  set(content "")
  foreach(t ${libraries})
    get_target_property(dir ${t} SOURCE_DIR)
    if(NOT dir MATCHES "^${PROJECT_SOURCE_DIR}/src/")
      continue()
    endif()
    set(seen "")
    set(queue ${t})
    while(queue)
      list(POP_FRONT queue q)
      if(q IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${q})
      _kelvra_project_links(${q} "${libraries}" links)
      list(APPEND queue ${links})
    endwhile()
    string(APPEND content "list(APPEND KELVRA_LIBRARY_NAMES ${t})\n"
                          "set(KELVRA_LIBRARY_DIR_${t} \"${dir}\")\n"
                          "set(KELVRA_LIBRARY_REACHES_${t} ${seen})\n")
  endforeach()
  file(WRITE ${file} "${content}")
endfunction()

function(kelvra_check_layering)
  get_property(targets GLOBAL PROPERTY KELVRA_LIBRARIES)
  _kelvra_check_tiers_and_cycles("${targets}")
  _kelvra_write_link_closures("${targets}" ${PROJECT_BINARY_DIR}/layering/libraries.cmake)
  foreach(t ${targets})
    get_target_property(qt ${t} KELVRA_QT)
    if(qt)
      continue()
    endif()
    get_target_property(direct ${t} LINK_LIBRARIES)
    if(NOT direct)
      set(direct "")
    endif()
    set(visible "")
    foreach(d ${direct} ${t})
      _kelvra_public_closure(${d} closure)
      list(APPEND visible ${closure})
    endforeach()
    foreach(v ${visible})
      set(bad FALSE)
      if(v MATCHES "^Qt[0-9]*::")
        set(bad TRUE)
      elseif(TARGET ${v} AND NOT v STREQUAL t)
        get_target_property(vqt ${v} KELVRA_QT)
        get_target_property(vtype ${v} TYPE)
        # A Qt library that exposes Qt in its own interface leaks it to its users.
        if(vqt)
          get_target_property(vif ${v} INTERFACE_LINK_LIBRARIES)
          if(vif MATCHES "Qt[0-9]*::" AND NOT vif MATCHES "LINK_ONLY:Qt")
            set(bad TRUE)
          endif()
        endif()
      endif()
      if(bad)
        message(FATAL_ERROR "Layering: ${t} sees Qt through ${v}. Only platform/graphics and the hosts may include Qt.")
      endif()
    endforeach()
  endforeach()
endfunction()
