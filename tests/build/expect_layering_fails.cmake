# Configures the project with a probe that breaks the layering and expects the configure to fail
# with a message that names the libraries at fault.
#   -DSOURCE_DIR=... -DBUILD_DIR=<the configured build folder> -DWORK=<scratch directory>
#   [-DPROBE=upward|cycle]
# Without PROBE it tries both probes, one after the other.
#
# The probe's build folder starts from the build folder's cache and its detected compilers, so the
# configure neither detects the compilers (and tries them out) nor searches the packages again:
# what is left is the project's own configure, which builds the whole library graph and runs the
# layering check over it.
if(NOT EXISTS ${BUILD_DIR}/CMakeCache.txt OR NOT EXISTS ${BUILD_DIR}/CMakeFiles/${CMAKE_VERSION})
  message(FATAL_ERROR "${BUILD_DIR} is not a folder configured by CMake ${CMAKE_VERSION}")
endif()

function(seed_from_build dir)
  file(READ ${BUILD_DIR}/CMakeCache.txt cache)
  # Every path into the build folder (the cache's own folder, generated files) now leads into the
  # probe's, so the probe never writes into the build folder.
  string(REPLACE "${BUILD_DIR}" "${dir}" cache "${cache}")
  file(WRITE ${dir}/CMakeCache.txt "${cache}")
  file(GLOB detected LIST_DIRECTORIES false ${BUILD_DIR}/CMakeFiles/${CMAKE_VERSION}/*)
  file(COPY ${detected} DESTINATION ${dir}/CMakeFiles/${CMAKE_VERSION})
endfunction()

function(expect_failure probe pattern)
  set(dir ${WORK}/${probe})
  file(REMOVE_RECURSE ${dir})
  seed_from_build(${dir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir}
            -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_BENCH=OFF -DKELVRA_COMPILER_HUGE_PAGES=OFF
            -DKELVRA_LAYERING_PROBE=${probe}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REMOVE_RECURSE ${dir})
  if(result EQUAL 0)
    message(FATAL_ERROR "The configure with the ${probe} probe succeeded:\n${out}")
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${err}")
  if(NOT flat MATCHES "${pattern}")
    message(FATAL_ERROR "The configure with the ${probe} probe failed for another reason:\n${err}")
  endif()
  message(STATUS "${probe}: refused")
endfunction()

if(NOT DEFINED PROBE OR PROBE STREQUAL "upward")
  expect_failure(upward
    "Layering: kelvra_layering_probe \\(tier platform-base\\) links kelvra_app_core \\(tier app-model\\), a higher tier")
endif()
if(NOT DEFINED PROBE OR PROBE STREQUAL "cycle")
  expect_failure(cycle
    "Layering: the libraries link each other round: kelvra_layering_probe_(a -> kelvra_layering_probe_b -> kelvra_layering_probe_a|b -> kelvra_layering_probe_a -> kelvra_layering_probe_b)")
endif()
