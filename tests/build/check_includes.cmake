# Every project header that a library's sources include belongs to the library itself or to one
# that it reaches through its links: a header of a library it does not link, above it or beside
# it, is a stray include. -DLIBRARIES=<layering/libraries.cmake written by the configure>
#   -DSOURCE_DIR=<the project's sources>
cmake_minimum_required(VERSION 3.25)
include(${LIBRARIES})

# The library of each folder below src/ ("app/table/model"). A file belongs to the library of the
# nearest folder above it that has one, so a nested library (app/table/model) wins over the one
# around it (app/table). Two libraries of one folder: the first by name owns it.
set(names ${KELVRA_LIBRARY_NAMES})
list(SORT names)
foreach(lib ${names})
  file(RELATIVE_PATH folder ${SOURCE_DIR}/src ${KELVRA_LIBRARY_DIR_${lib}})
  if(NOT DEFINED _folder_${folder})
    set(_folder_${folder} ${lib})
  endif()
endforeach()

# The library that owns the folder <dir> (relative to src/), or "" for none; remembered per folder.
macro(owner_of_folder dir out)
  if(NOT DEFINED _owner_${dir})
    set(_walk "${dir}")
    set(_owner_${dir} "")
    while(_walk)
      if(DEFINED _folder_${_walk})
        set(_owner_${dir} ${_folder_${_walk}})
        break()
      endif()
      get_filename_component(_walk "${_walk}" DIRECTORY)
    endwhile()
  endif()
  set(${out} "${_owner_${dir}}")
endmacro()

set(stray "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(f ${files})
  get_filename_component(dir ${f} DIRECTORY)
  owner_of_folder("${dir}" lib)
  if(NOT lib)
    continue()  # the hosts' entry (src/main.cpp)
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(app|platform|host)/")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    # The owner of each header, looked up once: "" for a generated header
    # (platform/foundation/build_info.h) or one outside every library.
    if(NOT DEFINED _header_${header})
      set(_header_${header} "")
      if(EXISTS ${SOURCE_DIR}/src/${header})
        get_filename_component(hdir ${header} DIRECTORY)
        owner_of_folder("${hdir}" _header_${header})
      endif()
    endif()
    set(owner "${_header_${header}}")
    if(owner AND NOT owner IN_LIST KELVRA_LIBRARY_REACHES_${lib})
      list(APPEND stray "src/${f} (${lib}) includes ${header} of ${owner}, which ${lib} does not link")
    endif()
  endforeach()
endforeach()
if(stray)
  list(LENGTH stray count)
  string(REPLACE ";" "\n" stray "${stray}")
  message(FATAL_ERROR "${count} include(s) outside the library's links:\n${stray}")
endif()
