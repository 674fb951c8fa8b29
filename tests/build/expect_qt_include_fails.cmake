execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} compiled: a core library can see Qt's headers")
endif()
if(NOT "${out}${err}" MATCHES "QtCore/QString")
  message(FATAL_ERROR "${TARGET} failed for another reason than the Qt header:\n${out}${err}")
endif()
message(STATUS "core targets cannot include Qt headers")
