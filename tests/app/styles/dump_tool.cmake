# Runs `kelvrapro --dump-styles WxH` for each screen and checks the base gaps it prints; then
# stores the light theme's value and checks that a new start comes up in the light theme.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)

function(dump size home out name)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env KELVRA_HOME=${home} ${PROGRAM} --dump-styles ${size}
                  OUTPUT_VARIABLE text RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "kelvrapro --dump-styles ${size} exited with ${result}")
  endif()
  file(WRITE ${WORK}/${name}.txt "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect text name needle)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "--dump-styles: no \"${needle}\" (see ${WORK}/${name}.txt)")
  endif()
endfunction()

# size; device; T; P; G
set(cases
  "320x480|phone|8|8|8"
  "320x568|phone|12|12|8"
  "375x667|phone|12|12|12"
  "375x812|phone|12|12|12"
  "414x896|phone|12|12|12"
  "768x1024|tablet|12|12|12")
foreach(row ${cases})
  string(REPLACE "|" ";" case "${row}")
  list(GET case 0 size)
  list(GET case 1 device)
  list(GET case 2 t)
  list(GET case 3 p)
  list(GET case 4 g)
  dump(${size} ${WORK}/home text ${size})
  expect("${text}" ${size} "device ${device} ${size}\n")
  expect("${text}" ${size} "  topPadding ${t}\n")
  expect("${text}" ${size} "  screenLeftPadding ${p}\n")
  expect("${text}" ${size} "  reportsBaseVerticalGap ${g}\n")
  expect("${text}" ${size} "  contentCornerRadius 6\n")
  expect("${text}" ${size} "KLVColorTheme (current, main)")
  expect("${text}" ${size} "KLVDetailedLabelCellStyle.spotInfoLabelPhotoGalleryStyle\n")
endforeach()

file(WRITE ${WORK}/home/user_defaults.json "{\"KLVColorThemeTypeUDKey\": 1}")
dump(375x667 ${WORK}/home text 375x667-light)
expect("${text}" 375x667-light "KLVColorTheme (current, light)")
expect("${text}" 375x667-light "  mainTintColor #244357\n")
