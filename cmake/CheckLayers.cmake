# The layer check (test build.layers): cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake
# Fails when a source file includes a header of a library its layer does not link, when
# a public header includes a private (_p.h) header, when a file includes another
# library's private header, or when an include climbs out of its own library with "..".
# An include is judged by the file it finds, not by how it is spelled. The compiler enforces the first rule too (each target sees
# only the include roots of what it links); this check also covers folders no target
# builds yet and says which rule broke.

cmake_minimum_required(VERSION 3.25)

# Library folders, and the library folders each may include besides its own.
set(layers
  platform/core platform/ui platform/dbclient platform/launcher
  persistence objectmodel interfacekit formula document app tools installer tests/support)
set(allowed_platform/core "")
set(allowed_platform/ui platform/core)
set(allowed_platform/dbclient platform/core)
set(allowed_platform/launcher platform/core platform/dbclient)
set(allowed_persistence platform/core platform/dbclient)
set(allowed_objectmodel platform/core platform/dbclient persistence)
set(allowed_interfacekit platform/core platform/ui platform/dbclient persistence objectmodel)
# Tessaline is built from two folders: each may include the other.
set(tessaline platform/core platform/ui platform/dbclient persistence objectmodel interfacekit)
set(allowed_formula ${tessaline} document)
set(allowed_document ${tessaline} formula)
set(allowed_app ${tessaline} formula document)
set(allowed_tools ${tessaline} formula document)
set(allowed_installer platform/core platform/ui)
set(allowed_tests/support platform/core)

# Files that break a rule knowingly, by name, with the reason.
set(known_exceptions)

# Keelstone's folders, lowest first: a file of persistence/<folder> or of its tests
# (persistence/tests/<folder>) includes Keelstone headers of its own folder and the folders
# before it only. Test folders named after no source folder (schema, ids, ...) run the
# whole framework and may include any of it.
set(keelstone_order
  foundation archive model qualifiers fetching objects sql channel context observation messaging)
# Files that include a later folder knowingly, by name, with the reason.
set(keelstone_exceptions
  # An object faults, fetches and reports its changes through its editing context.
  "persistence/objects/FBObject(ID)?.cpp includes (channel|context)"
  # The schema update compares the model with the schema the channel reads back.
  "persistence/sql/FBSQLExpression_SchemaUpdate.cpp includes channel"
  # Objects are tested in an editing context that holds them.
  "persistence/tests/objects/.* includes context")

function(library_of path out)
  set(found "")
  foreach(layer IN LISTS layers)
    string(LENGTH "${layer}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${layer}/")
      set(found ${layer})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(failures "")

# Where each Keelstone header lives, for the includes by bare name (a file's own folder is
# on its include path, as every folder of the library is).
foreach(folder IN LISTS keelstone_order)
  file(GLOB headers RELATIVE ${SOURCE_DIR}/persistence/${folder}
    ${SOURCE_DIR}/persistence/${folder}/*.h)
  foreach(header IN LISTS headers)
    set(keelstone_folder_of_${header} ${folder})
  endforeach()
endforeach()
function(keelstone_rank folder out)
  list(FIND keelstone_order "${folder}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()
function(keelstone_included_folder header out)
  set(folder "")
  if(header MATCHES "^persistence/testing/([^/]+)$")
    set(folder "${keelstone_kit_folder_of_${CMAKE_MATCH_1}}")
  elseif(header MATCHES "^persistence/(tests/)?([^/]+)/")
    set(folder ${CMAKE_MATCH_2})
  elseif(DEFINED keelstone_folder_of_${header})
    set(folder ${keelstone_folder_of_${header}})
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()
# The kit's headers in two passes: one kit header may include another.
file(GLOB kit_headers RELATIVE ${SOURCE_DIR}/persistence/testing
  ${SOURCE_DIR}/persistence/testing/*.h)
foreach(pass 1 2)
  foreach(header IN LISTS kit_headers)
    file(STRINGS ${SOURCE_DIR}/persistence/testing/${header} includes
      REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    set(latest -1)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1"
        included "${line}")
      keelstone_included_folder("${included}" folder)
      keelstone_rank("${folder}" r)
      if(r GREATER latest)
        set(latest ${r})
        set(keelstone_kit_folder_of_${header} ${folder})
      endif()
    endforeach()
  endforeach()
endforeach()
file(GLOB_RECURSE keelstone_files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/persistence/*.h ${SOURCE_DIR}/persistence/*.cpp)
foreach(file IN LISTS keelstone_files)
  if(NOT file MATCHES "^persistence/(tests/)?([^/]+)/")
    continue()
  endif()
  keelstone_rank("${CMAKE_MATCH_2}" rank)
  if(rank LESS 0)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
    keelstone_included_folder("${header}" folder)
    keelstone_rank("${folder}" included)
    if(included GREATER rank)
      set(known FALSE)
      foreach(exception IN LISTS keelstone_exceptions)
        if("${file} includes ${folder}" MATCHES "^${exception}$")
          set(known TRUE)
        endif()
      endforeach()
      if(NOT known)
        list(APPEND failures
          "${file}: includes ${header}, but ${folder} comes after its folder in Keelstone")
      endif()
    endif()
  endforeach()
endforeach()

foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    set(public_header FALSE)
    if(name MATCHES "\\.h$" AND NOT name MATCHES "_p\\.h$"
       AND NOT file MATCHES "/(tests|testing)/")
      set(public_header TRUE)
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
      if(public_header AND header MATCHES "_p\\.h$")
        list(APPEND failures "${file}: a public header includes the private header ${header}")
      endif()
      # The library is the one of the file the include finds: next to the including file
      # for a quoted include, else under the tree's root; what neither holds is outside.
      get_filename_component(dir ${file} DIRECTORY)
      set(target "${header}")
      if(line MATCHES "\"" AND EXISTS ${SOURCE_DIR}/${dir}/${header})
        cmake_path(SET target NORMALIZE "${dir}/${header}")
      endif()
      library_of("${target}" lib)
      if(header MATCHES "(^|/)\\.\\.(/|$)" AND NOT lib STREQUAL layer)
        list(APPEND failures "${file}: includes ${header}, which climbs out of ${layer}")
        continue()
      endif()
      if(lib STREQUAL "" OR lib STREQUAL layer)
        continue()
      endif()
      if(header MATCHES "_p\\.h$")
        list(APPEND failures "${file}: includes ${header}, a private header of ${lib}")
      endif()
      if(lib STREQUAL "tests/support" AND file MATCHES "/(tests|testing)/")
        continue()
      endif()
      if(NOT lib IN_LIST allowed_${layer})
        set(known FALSE)
        foreach(exception IN LISTS known_exceptions)
          if("${file} includes ${lib}" MATCHES "^${exception}$")
            set(known TRUE)
          endif()
        endforeach()
        if(NOT known)
          list(APPEND failures "${file}: includes ${header}, but ${layer} does not link ${lib}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "Layer rules broken:\n${text}")
endif()
message(STATUS "Layer rules hold")
