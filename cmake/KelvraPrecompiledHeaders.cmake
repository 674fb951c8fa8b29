# Precompiled headers. The standard library, JSON and GoogleTest are most of what a unit parses (a
# library's unity batch spends about half its time parsing, three quarters of that in the standard
# library); each is compiled once a kind of unit here and every unit of that kind loads it:
#   library   every kelvra_library (-O2, position-independent): the standard library and JSON
#   test      every test program (-Og): the same with GoogleTest
# A unit's flags must match those its header was compiled with (the optimisation level, -fPIC,
# the macros the headers read); -Winvalid-pch with -Werror turns a mismatch into an error.
# The compiler cache keeps working: the launcher sets the sloppiness that precompiled headers need
# (pch_defines, time_macros), and a header compiled from the cache has the bytes that the units'
# cached results were made with.
# The nounity preset leaves them out, so that a source that misses an include of the standard
# library still fails there. GCC only, the compiler of the builds that users and CI make: the Clang
# builds (the fuzz preset) stay as they were.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_pch_default ON)
else()
  set(_pch_default OFF)
endif()
option(KELVRA_PRECOMPILED_HEADERS "Compile the common third-party headers once a kind of unit" ${_pch_default})

set(KELVRA_PCH_LIBRARY_HEADERS
  <algorithm> <any> <array> <atomic> <bit> <cctype> <cerrno> <cfloat> <charconv> <chrono> <cmath>
  <condition_variable> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <ctime> <deque> <filesystem>
  <fstream> <functional> <initializer_list> <iosfwd> <iterator> <limits> <list> <map> <memory>
  <mutex> <numbers> <optional> <ostream> <set> <span> <sstream> <stdexcept> <string> <string_view>
  <system_error> <thread> <tuple> <type_traits> <typeinfo> <unordered_map> <unordered_set>
  <utility> <variant> <vector> <nlohmann/json.hpp>)
set(KELVRA_PCH_TEST_HEADERS ${KELVRA_PCH_LIBRARY_HEADERS} <gtest/gtest.h>)

# The targets that own each header: an object library of one empty source, with the flags of the
# units that reuse it.
function(_kelvra_pch_owner name)
  set(anchor ${PROJECT_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// The anchor of a precompiled header.\n")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${anchor})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
endfunction()

if(KELVRA_PRECOMPILED_HEADERS)
  _kelvra_pch_owner(kelvra_pch_library)
  target_link_libraries(kelvra_pch_library PRIVATE kelvra_compiler_options nlohmann_json::nlohmann_json)
  set_target_properties(kelvra_pch_library PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_precompile_headers(kelvra_pch_library PRIVATE ${KELVRA_PCH_LIBRARY_HEADERS})

  if(KELVRA_BUILD_TESTS)
    # With the libraries that give every test program its macros (GoogleTest's, cpp-httplib's). The
    # test programs that link Qt are compiled position-independent (Qt asks for -fPIC), which their
    # header must be compiled with too.
    foreach(kind test test_pic)
      _kelvra_pch_owner(kelvra_pch_${kind})
      target_link_libraries(kelvra_pch_${kind} PRIVATE kelvra_compiler_options nlohmann_json::nlohmann_json
        GTest::gtest kelvra::httplib)
      target_compile_options(kelvra_pch_${kind} PRIVATE $<$<STREQUAL:${kind},test_pic>:-fPIC>
        $<$<CONFIG:RelWithDebInfo,Release>:-Og -g0>)
      target_precompile_headers(kelvra_pch_${kind} PRIVATE ${KELVRA_PCH_TEST_HEADERS})
    endforeach()
  endif()
endif()

# Gives <target> the precompiled header of its kind (library or test). A test program gets its
# header once the configure has seen all it links (kelvra_finish_precompiled_headers), since the
# folders that share a program add their libraries one after another.
function(kelvra_precompiled_headers target kind)
  if(NOT KELVRA_PRECOMPILED_HEADERS OR NOT TARGET kelvra_pch_${kind})
    return()
  endif()
  if(kind STREQUAL "test")
    set_property(GLOBAL APPEND PROPERTY KELVRA_PCH_TEST_PROGRAMS ${target})
  else()
    target_precompile_headers(${target} REUSE_FROM kelvra_pch_${kind})
  endif()
endfunction()

function(kelvra_finish_precompiled_headers)
  get_property(programs GLOBAL PROPERTY KELVRA_PCH_TEST_PROGRAMS)
  foreach(program ${programs})
    set(kind test)
    get_target_property(direct ${program} LINK_LIBRARIES)
    foreach(lib ${direct})
      _kelvra_public_closure(${lib} closure)
      if(closure MATCHES "(^|;)Qt[0-9]*::")
        set(kind test_pic)
        break()
      endif()
    endforeach()
    target_precompile_headers(${program} REUSE_FROM kelvra_pch_${kind})
  endforeach()
endfunction()
