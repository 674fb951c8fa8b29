# Libraries that break the layering on purpose, added only when KELVRA_LAYERING_PROBE asks for
# them: the configure must then fail (see expect_layering_fails.cmake).
if(KELVRA_LAYERING_PROBE STREQUAL "upward")
  # A library of the bottom tier that links the application's core.
  kelvra_library(kelvra_layering_probe TIER platform-base SOURCES ${CMAKE_CURRENT_LIST_DIR}/layering_probe.cpp
    PRIVATE_DEPS kelvra_app_core)
elseif(KELVRA_LAYERING_PROBE STREQUAL "cycle")
  # Two libraries of one tier that link each other, one of them privately.
  kelvra_library(kelvra_layering_probe_a TIER app-model SOURCES ${CMAKE_CURRENT_LIST_DIR}/layering_probe.cpp
    DEPS kelvra_app_core)
  kelvra_library(kelvra_layering_probe_b TIER app-model SOURCES ${CMAKE_CURRENT_LIST_DIR}/layering_probe.cpp
    DEPS kelvra_layering_probe_a)
  target_link_libraries(kelvra_layering_probe_a PRIVATE kelvra_layering_probe_b)
else()
  message(FATAL_ERROR "KELVRA_LAYERING_PROBE is upward or cycle, not \"${KELVRA_LAYERING_PROBE}\"")
endif()
