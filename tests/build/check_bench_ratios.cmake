# The speed guard's own logic, without running a benchmark: the core it pins to comes from the
# cores this process may run on, and a ratio by turns is judged with the noise margin measured
# beside it.
#   cmake -DSOURCE_DIR=... -DWORK=... -P check_bench_ratios.cmake
set(guard ${SOURCE_DIR}/scripts/bench-ratios)

function(expect_run expected_rc expected_out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc OR NOT out MATCHES "${expected_out}")
    message(FATAL_ERROR "${ARGN}\nexit ${rc} (expected ${expected_rc})\n${out}${err}\nexpected output matching: ${expected_out}")
  endif()
endfunction()

# Two cores for the check: the first two this process may run on (a test run pinned to some cores
# keeps its checks there).
file(READ /proc/self/status status)
string(REGEX MATCH "Cpus_allowed_list:[ \t]*([^\n]*)" _ "${status}")
string(REPLACE "," ";" spans "${CMAKE_MATCH_1}")
set(cores "")
foreach(span IN LISTS spans)
  string(REPLACE "-" ";" ends "${span}")
  list(GET ends 0 first)
  list(GET ends -1 last)
  foreach(core RANGE ${first} ${last})
    list(APPEND cores ${core})
  endforeach()
endforeach()
list(LENGTH cores count)
if(count GREATER 1)
  list(GET cores 0 a)
  list(GET cores 1 b)
else()
  set(a 0)  # pinned to one core: the check reaches beyond it
  set(b 1)
endif()

# The core: the last of the allowed ones; one outside them is refused.
expect_run(0 "^${b}\n$" taskset -c ${a},${b} ${guard} --print-cpu)
expect_run(0 "^${a}\n$" taskset -c ${a} ${guard} --print-cpu)
expect_run(0 "^${a}\n$" taskset -c ${a},${b} ${guard} --print-cpu --cpu ${a})
expect_run(2 "" taskset -c ${a} ${guard} --print-cpu --cpu ${b})

# Judging kept results: the PNG ratio passes a tie within the measured noise and fails past it.
function(png_results dir ratio)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/map_data_bench.json "{\"benchmarks\": [
    {\"run_name\": \"BM_GFSMapDataDecodeBesideSpng\", \"aggregate_name\": \"median\", \"ratio\": ${ratio}},
    {\"run_name\": \"BM_SpngBesideSpng\", \"aggregate_name\": \"median\", \"ratio\": 1.004},
    {\"run_name\": \"BM_SpngBesideSpng\", \"aggregate_name\": \"stddev\", \"ratio\": 0.005}]}")
endfunction()
png_results(${WORK}/tie 1.01)
expect_run(0 "1\\.01 x +<= 1 ±0\\.02  ok" ${guard} --results ${WORK}/tie --only "map frame PNG")
png_results(${WORK}/slower 1.03)
expect_run(1 "PAST GOAL" ${guard} --results ${WORK}/slower --only "map frame PNG")

# Frame rows read the p95 counters; a row with no measurement fails as missing.
file(MAKE_DIRECTORY ${WORK}/frames)
file(WRITE ${WORK}/frames/forecast_table_bench.json "{\"benchmarks\": [
  {\"run_name\": \"BM_ScrollFrame\", \"aggregate_name\": \"median\", \"p95_ms\": 1.7, \"cpu_p95_ms\": 1.4}]}")
expect_run(0 "table scroll frame p95 +1\\.[0-9]+ ms +<= 2  ok" ${guard} --results ${WORK}/frames --only "table scroll")
expect_run(1 "MISSING" ${guard} --results ${WORK}/frames --only "wind layer pan")
