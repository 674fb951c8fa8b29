# Compiler settings shared by every target: warnings, sanitizers, coverage. Linked by every target
# through kelvra_compiler_options. Never -ffast-math: forecast data carries NaN for missing values.

# The compiler's heap on transparent huge pages, where the kernel gives them to a program that asks
# ("madvise" in /sys/kernel/mm/transparent_hugepage/enabled): a small library preloaded into the
# compiler asks for them (cmake/compiler_huge_pages.c). A unit then takes a seventh of the page
# faults and compiles 5-20 % faster; on a virtual machine a page fault is dear.
option(KELVRA_COMPILER_HUGE_PAGES "Preload a library that puts the compiler's heap on huge pages" ON)
set(_launcher_env "")
if(KELVRA_COMPILER_HUGE_PAGES AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux"
   AND EXISTS /sys/kernel/mm/transparent_hugepage/enabled)
  file(READ /sys/kernel/mm/transparent_hugepage/enabled _thp_mode)
  set(_huge_pages ${PROJECT_BINARY_DIR}/compiler/libkelvra_compiler_huge_pages.so)
  if(_thp_mode MATCHES "\\[madvise\\]" AND NOT _huge_pages MATCHES "[ :;]")
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/compiler)
    execute_process(
      COMMAND ${CMAKE_C_COMPILER} -O2 -shared -fPIC -o ${_huge_pages} ${CMAKE_CURRENT_LIST_DIR}/compiler_huge_pages.c
      RESULT_VARIABLE _huge_pages_built OUTPUT_QUIET ERROR_QUIET)
    if(_huge_pages_built EQUAL 0)
      set(_launcher_env LD_PRELOAD=${_huge_pages})
    endif()
  endif()
endif()

find_program(KELVRA_CCACHE ccache)
if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
  if(KELVRA_CCACHE)
    # Share the cache between clones in other folders: paths below the source root are rewritten
    # relative, and the working directory is not hashed.
    set(_launcher ${CMAKE_COMMAND} -E env ${_launcher_env} CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${KELVRA_CCACHE})
  elseif(_launcher_env)
    set(_launcher ${CMAKE_COMMAND} -E env ${_launcher_env})
  endif()
  if(_launcher)
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
  endif()
endif()

# mold links the large test programs and kelvrapro in a fraction of the time of ld.bfd.
find_program(KELVRA_MOLD mold)
if(KELVRA_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
# Every test program carries its own copy of the debug names (about three quarters of its size);
# compressed, a full build tree takes a quarter of the disk, and gdb and addr2line still read it.
add_link_options(-Wl,--compress-debug-sections=zlib)

# The tree builds without a warning under -Wall -Wextra -Wshadow; KELVRA_WERROR (on in the default
# preset, and so in CI) turns any new one into an error. Third-party headers come in through
# -isystem and are not checked. scripts/warnings-check parses the whole tree with GCC and Clang
# without building it.
option(KELVRA_WERROR "Treat compiler warnings as errors" OFF)

add_library(kelvra_compiler_options INTERFACE)
target_compile_options(kelvra_compiler_options INTERFACE
  -Wall -Wextra -Wshadow -Wno-missing-field-initializers
  $<$<BOOL:${KELVRA_WERROR}>:-Werror>
  $<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>
  # In a unity batch a source is not the main file, and GCC then takes a class that holds a type of
  # the source's anonymous namespace for a header's class.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:${KELVRA_UNITY_BUILD}>>:-Wno-subobject-linkage>
  # GCC collects its own heap whenever it has grown by a share since the last collection, from
  # 128 MB on. A unit of ours stays under 1 GB of heap, and in a unity batch that walks the
  # precompiled header's trees again and again: a fifth of a test program's compile, a tenth of a
  # library's. From 1 GB on it collects as before, so a unit takes about 300 MB more memory at most.
  $<$<CXX_COMPILER_ID:GNU>:--param=ggc-min-heapsize=1048576>
  -fno-fast-math)
target_compile_definitions(kelvra_compiler_options INTERFACE
  $<$<CONFIG:Debug>:KELVRA_DEBUG_CHECKS=1>)

if(KELVRA_SANITIZE)
  target_compile_options(kelvra_compiler_options INTERFACE
    -fsanitize=${KELVRA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND KELVRA_SANITIZE MATCHES "undefined")
    # clang's check of calls through function pointers cannot be emitted for coroutines.
    target_compile_options(kelvra_compiler_options INTERFACE -fno-sanitize=function)
  endif()
  target_link_options(kelvra_compiler_options INTERFACE -fsanitize=${KELVRA_SANITIZE})
  target_compile_definitions(kelvra_compiler_options INTERFACE KELVRA_DEBUG_CHECKS=1)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND KELVRA_SANITIZE MATCHES "thread")
    # GCC warns (-Wtsan) wherever std::atomic_thread_fence is inlined, since ThreadSanitizer does
    # not instrument fences. The only ones are Boost.Asio's fenced blocks around the handlers the
    # websocket transport's io_context runs: a third-party header, whose warnings the -isystem
    # exemption no longer covers once inlined into our code. Only this preset sees the warning.
    target_compile_options(kelvra_compiler_options INTERFACE -Wno-tsan)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND KELVRA_SANITIZE MATCHES "address")
    # AddressSanitizer's instrumentation leaves GCC 12's flow analysis unsure of std::optional's
    # engaged value (a known false -Wmaybe-uninitialized on optional<string> temporaries); the
    # default and tsan builds keep the warning.
    target_compile_options(kelvra_compiler_options INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()

# libFuzzer steers by the coverage of the code it feeds: under KELVRA_FUZZ every target is
# compiled with coverage counters and comparison hooks (fuzzer-no-link, which brings no main), and
# only the fuzz targets themselves link libFuzzer (-fsanitize=fuzzer, fuzz/CMakeLists.txt). Without
# this only the few lines of a target's entry point are instrumented and libFuzzer mutates blind.
if(KELVRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KELVRA_FUZZ needs clang (the fuzz preset sets it)")
  endif()
  target_compile_options(kelvra_compiler_options INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(kelvra_compiler_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

option(KELVRA_COVERAGE "Build with coverage instrumentation" OFF)
if(KELVRA_COVERAGE)
  target_compile_options(kelvra_compiler_options INTERFACE --coverage)
  target_link_options(kelvra_compiler_options INTERFACE --coverage)
endif()
