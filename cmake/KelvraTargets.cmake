# Helpers that every folder uses to declare its targets.
#
#   kelvra_library(<target> [QT] [DEPS <libs>...] [PRIVATE_DEPS <libs>...] [SOURCES <files>...])
#       A static library of every .cpp below the calling folder (or the SOURCES given), but for
#       sub-folders that have a CMakeLists.txt of their own. Headers
#       are included from src/ ("platform/foundation/date.h"). Only libraries marked QT may
#       see Qt: platform/graphics and the hosts.
#   kelvra_test([LABELS <labels>...] [DEPS <libs>...])
#       One GoogleTest executable of every .cpp below the calling tests folder, registered with
#       CTest and labelled (unit when no label is given).
#   kelvra_bench(<name> SOURCES <files>... DEPS <libs>...)
#       One Google Benchmark program.

set_property(GLOBAL PROPERTY KELVRA_LIBRARIES "")

function(kelvra_library target)
  cmake_parse_arguments(ARG "QT" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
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
  else()
    # A folder with headers only so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  set_target_properties(${target} PROPERTIES KELVRA_QT "${ARG_QT}")
  set_property(GLOBAL APPEND PROPERTY KELVRA_LIBRARIES ${target})
endfunction()

define_property(TARGET PROPERTY KELVRA_QT
  BRIEF_DOCS "The target may include Qt headers" FULL_DOCS "Set by kelvra_library(QT)")

function(kelvra_test)
  cmake_parse_arguments(ARG "" "" "LABELS;DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "test_${rel}")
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
  # Each test process keeps its user defaults, databases and caches in a data directory of its own,
  # so tests running side by side never see each other's settings (nor the user's).
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/temporary_home.cpp)
  # A test program is compiled as one unit: what its sources share (GoogleTest, the subsystem's
  # headers and their templates) is then compiled once, and nobody edits one test file alone for long.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
  target_link_libraries(${name} PRIVATE kelvra_compiler_options kelvra_test_support
    GTest::gtest_main GTest::gmock ${ARG_DEPS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${ARG_LABELS}"
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

function(kelvra_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelvra_compiler_options benchmark::benchmark_main ${ARG_DEPS})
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

# Layering: no library but those marked QT may see Qt, directly or through what it links publicly.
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

function(kelvra_check_layering)
  get_property(targets GLOBAL PROPERTY KELVRA_LIBRARIES)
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
