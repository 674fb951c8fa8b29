# A whole start of `kelvrapro --screenshot` with a damaged user_defaults.json in KELVRA_HOME: for
# each damage the program starts, writes its window, keeps the damaged file byte for byte as
# "user_defaults.json.unreadable-<date>", says so in one error line, and writes a new compact
# store in its place.
#   cmake -DPROGRAM=kelvrapro -DWORK=folder -P damaged_home.cmake
# The current policies: the old expansion of variable references (CMP0053) is many times slower on
# the 9 MiB case.
cmake_minimum_required(VERSION 3.25)
string(REPEAT "[" 20000 _open)
string(REPEAT "]" 20000 _close)
string(REPEAT "x" 9000000 _long)
set(_cases number_beyond_double nested_20000_deep larger_than_8_mib cut_off)
set(_number_beyond_double "{\"k\": 1e400, \"kLastMapZoomKey\": 7}")
set(_nested_20000_deep "{\"k\": ${_open}${_close}}")
set(_larger_than_8_mib "{\"k\": \"${_long}\"}")
set(_cut_off "{\"kLastMapZoomKey\": ")

foreach(_case ${_cases})
  set(_home ${WORK}/${_case})
  file(REMOVE_RECURSE ${_home})
  file(MAKE_DIRECTORY ${_home})
  file(WRITE ${_home}/user_defaults.json "${_${_case}}")
  # The program inherits this script's environment.
  set(ENV{KELVRA_HOME} ${_home})
  set(ENV{KELVRA_BACKEND_URL} http://127.0.0.1:9)
  execute_process(
    COMMAND ${PROGRAM} --screenshot ${_home}/window.png
    RESULT_VARIABLE _result ERROR_VARIABLE _log OUTPUT_QUIET TIMEOUT 120)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${_case}: kelvrapro --screenshot exited with ${_result}\n${_log}")
  endif()
  file(READ ${_home}/window.png _head LIMIT 8 HEX)
  if(NOT _head STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${_case}: no PNG written")
  endif()
  file(GLOB _aside ${_home}/user_defaults.json.unreadable-*)
  list(LENGTH _aside _count)
  if(NOT _count EQUAL 1)
    message(FATAL_ERROR "${_case}: ${_count} files kept aside: ${_aside}")
  endif()
  file(READ ${_aside} _kept)
  if(NOT _kept STREQUAL "${_${_case}}")
    message(FATAL_ERROR "${_case}: the file kept aside differs from the damaged one")
  endif()
  string(REGEX MATCHALL "\\[ERROR\\] Unreadable user defaults " _lines "${_log}")
  list(LENGTH _lines _count)
  if(NOT _count EQUAL 1 OR NOT _log MATCHES "\\[ERROR\\] Unreadable user defaults [^\n]* kept as ${_aside};")
    message(FATAL_ERROR "${_case}: expected one line naming ${_aside}, got ${_count}:\n${_log}")
  endif()
  if(EXISTS ${_home}/user_defaults.json)
    file(SIZE ${_home}/user_defaults.json _size)
    file(READ ${_home}/user_defaults.json _store LIMIT 65536)
    if(_size GREATER 65536 OR _store MATCHES "\n")
      message(FATAL_ERROR "${_case}: the new store is not small and compact (${_size} bytes)")
    endif()
  endif()
  file(REMOVE_RECURSE ${_home})
endforeach()
