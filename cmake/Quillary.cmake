# Helpers shared by every library of the tree.

# quillary_library(<target> [DIRS dir...] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Sources are collected from the listed folders (relative to the calling CMakeLists),
# so adding a class means adding its two files, nothing more.
function(quillary_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  add_library(${target} SHARED ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET default)
endfunction()

# quillary_tests(<target> <prefix> <dir> LIBS ...)
# One test program per folder of *Test.cpp files; every GoogleTest case becomes a
# CTest test named <prefix>.<Suite>.<Case>.
function(quillary_tests target prefix dir)
  cmake_parse_arguments(ARG "" "" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} quillary_testmain GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    QUILLARY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUILLARY_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target}
    TEST_PREFIX "${prefix}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
endfunction()

# quillary_resources(<target> <bundle-path> <source-dir>)
# Copies a folder of resources into the build tree's share/quillary/<bundle-path> when
# <target> is built, where the installed tree keeps them too. Bundle paths in use:
#   Frameworks/<Library>.framework   the resources bundle of a library
#   Applications/<Program>           the main bundle of a program
#   Bundles/<Name>.bundle            named and fallback bundles
function(quillary_resources target bundle_path source_dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${source_dir}/*)
  set(dest ${QUILLARY_SHARE_DIR}/${bundle_path})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${source_dir} ${dest}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files}
    COMMENT "Resources of ${bundle_path}")
  add_custom_target(${target}_resources DEPENDS ${stamp})
  add_dependencies(${target} ${target}_resources)
  install(DIRECTORY ${source_dir}/ DESTINATION share/quillary/${bundle_path})
endfunction()

# quillary_test_folders(<library-target> <prefix> <tests-dir> LIBS ...)
# One test program per subfolder of <tests-dir>: tests/model -> <prefix>.model.*
function(quillary_test_folders lib prefix tests_dir)
  cmake_parse_arguments(ARG "" "" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${tests_dir}/*)
  foreach(sub IN LISTS subdirs)
    if(IS_DIRECTORY ${sub} AND NOT sub MATCHES "/data$")
      get_filename_component(name ${sub} NAME)
      quillary_tests(${lib}_${name}_tests ${prefix}.${name} ${sub} LIBS ${lib} ${ARG_LIBS} PROPERTIES ${ARG_PROPERTIES})
    endif()
  endforeach()
endfunction()
