# Configures the project with a probe that breaks the layering and expects the configure to fail
# with a message that names the libraries at fault.
#   -DSOURCE_DIR=... -DWORK=<scratch directory> -DGENERATOR=... -DCXX=... -DC=... [-DPROBE=upward|cycle]
# Without PROBE it tries both probes, one after the other.
function(expect_failure probe pattern)
  set(dir ${WORK}/${probe})
  file(REMOVE_RECURSE ${dir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C}
            -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_BENCH=OFF -DKELVRA_LAYERING_PROBE=${probe}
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
