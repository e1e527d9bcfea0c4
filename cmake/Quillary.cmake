# Helpers shared by every library of the tree.

include(GenerateExportHeader)
include(${CMAKE_CURRENT_LIST_DIR}/QuillarySpeed.cmake)

# quillary_include_root(<target> <visibility> <folder>)
# Gives <target> an include root of its own that holds only <folder> (a symbolic link
# build/include/<target>/<folder> to the source folder), so that a target sees the
# headers of the libraries it links and of no other.
function(quillary_include_root target visibility folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${visibility} ${root})
endfunction()

# quillary_library(<target> EXPORT <Name> [DIRS dir...] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Sources are collected from the listed folders (relative to the calling CMakeLists),
# so adding a class means adding its two files, nothing more. Symbols are hidden unless
# marked with <NAME>_EXPORT from the generated <folder>/<Name>Export.h, and the library
# must link without undefined symbols: a call into a layer above does not link.
function(quillary_library target)
  cmake_parse_arguments(ARG "" "EXPORT" "DIRS;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} SHARED)
  quillary_library_folders(${target} DIRS ${ARG_DIRS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(TOUPPER ${ARG_EXPORT} upper)
  set(generated ${CMAKE_BINARY_DIR}/generated/${target})
  generate_export_header(${target} BASE_NAME ${upper}
    EXPORT_FILE_NAME ${generated}/${folder}/${ARG_EXPORT}Export.h)
  target_include_directories(${target} PUBLIC ${generated})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  quillary_speed_up(${target} LIBRARY DEPS ${ARG_PUBLIC_DEPS} ${ARG_PRIVATE_DEPS})
  # Installed programs find their libraries through $ORIGIN/../lib.
  install(TARGETS ${target} LIBRARY DESTINATION lib)
endfunction()

# quillary_library_folders(<target> [DIRS dir...])
# Adds the sources of folders of the calling CMakeLists (its own folder by default) to a
# library made by quillary_library, and the include root of the calling folder. One
# library built from two top folders (Tessaline: formula/ and document/) is made in the
# first, and the second adds its folders:
#   quillary_library_folders(Tessaline DIRS model markup)   # in document/CMakeLists.txt
# Its headers are then <formula/...> and <document/...> alike; the export header stays
# that of the first folder.
function(quillary_library_folders target)
  cmake_parse_arguments(ARG "" "" "DIRS" ${ARGN})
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
  target_sources(${target} PRIVATE ${sources})
  quillary_unity_skips(${target} ${sources})
  # Every public header compiles alone (test build.headers).
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  list(FILTER headers EXCLUDE REGEX "_p\\.h$")
  set_property(GLOBAL APPEND PROPERTY QUILLARY_HEADER_TARGETS ${target})
  set_property(TARGET ${target} APPEND PROPERTY QUILLARY_PUBLIC_HEADERS ${headers})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  quillary_include_root(${target} PUBLIC ${folder})
endfunction()

# The flags every test program compiles with. Test programs need no full optimisation or
# debug information: they compile in half the time, and the libraries they test keep the
# build's own flags.
function(quillary_test_flags target)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O1 ${QUILLARY_TEST_DEBUG_FLAG})
  endif()
  target_compile_definitions(${target} PRIVATE
    QUILLARY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUILLARY_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# One precompiled header of the test framework and Qt's text classes serves every test
# program, and a second one with Qt's GUI classes every GUI test program: a test
# file spent most of its compile time on them. Each host is a small program of its own, so
# that its flags are those of the test programs (a precompiled header made for a library,
# with -fPIC, would not serve a program).
function(quillary_test_pch_host)
  if(TARGET quillary_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/quillary_test_pch.cpp)
  file(WRITE ${source} "int main() { return 0; }\n")
  set(headers <gtest/gtest.h> ${QUILLARY_PCH_STD} ${QUILLARY_PCH_CORE})
  add_executable(quillary_test_pch EXCLUDE_FROM_ALL ${source})
  target_link_libraries(quillary_test_pch PRIVATE GTest::gtest Qt6::Core)
  quillary_test_flags(quillary_test_pch)
  target_precompile_headers(quillary_test_pch PRIVATE ${headers})
  if(TARGET Qt6::Gui)
    add_executable(quillary_gui_test_pch EXCLUDE_FROM_ALL ${source})
    target_link_libraries(quillary_gui_test_pch PRIVATE GTest::gtest Qt6::Gui)
    quillary_test_flags(quillary_gui_test_pch)
    target_precompile_headers(quillary_gui_test_pch PRIVATE ${headers} ${QUILLARY_PCH_GUI})
  endif()
endfunction()

# quillary_tests(<target> <prefix> <dir> [GUI] LIBS ...)
# One test program per folder of *Test.cpp files; every GoogleTest case becomes a
# CTest test named <prefix>.<Suite>.<Case>. GUI links the shared GUI test main
# (platform/ui/testing: a QApplication, offscreen) in place of quillary_testmain.
function(quillary_tests target prefix dir)
  cmake_parse_arguments(ARG "GUI" "" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  set(main quillary_testmain)
  if(ARG_GUI)
    set(main quillary_gui_testmain)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} ${main} GTest::gtest GTest::gmock)
  quillary_test_flags(${target})
  quillary_test_pch_host()
  if(ARG_GUI AND TARGET quillary_gui_test_pch)
    target_precompile_headers(${target} REUSE_FROM quillary_gui_test_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM quillary_test_pch)
  endif()
  quillary_unity_skips(${target} ${sources})
  quillary_speed_up(${target} TEST)
  gtest_discover_tests(${target}
    TEST_PREFIX "${prefix}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
endfunction()

# quillary_resources(<target> <bundle-path> <source-dir> [NO_INSTALL])
# Copies a folder of resources into the build tree's share/quillary/<bundle-path> when
# <target> is built, where the installed tree keeps them too (not with NO_INSTALL: the
# resources of tests and demonstrations stay in the build tree). Bundle paths in use:
#   Frameworks/<Library>.framework   the resources bundle of a library
#   Applications/<Program>           the main bundle of a program
#   Bundles/<Name>.bundle            named and fallback bundles
function(quillary_resources target bundle_path source_dir)
  cmake_parse_arguments(ARG "NO_INSTALL" "" "" ${ARGN})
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
  if(NOT ARG_NO_INSTALL)
    # Programs among the resources (filters, converters) stay executable.
    install(DIRECTORY ${source_dir}/ DESTINATION share/quillary/${bundle_path}
      USE_SOURCE_PERMISSIONS)
  endif()
endfunction()

# quillary_test_folders(<library-target> <prefix> <tests-dir> [GUI] LIBS ...)
# One test program per subfolder of <tests-dir>: tests/model -> <prefix>.model.*
# GUI: every program links the shared GUI test main (see quillary_tests).
function(quillary_test_folders lib prefix tests_dir)
  cmake_parse_arguments(ARG "GUI" "" "LIBS;PROPERTIES" ${ARGN})
  set(gui)
  if(ARG_GUI)
    set(gui GUI)
  endif()
  file(GLOB subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${tests_dir}/*)
  foreach(sub IN LISTS subdirs)
    if(IS_DIRECTORY ${sub} AND NOT sub MATCHES "/data$")
      get_filename_component(name ${sub} NAME)
      quillary_tests(${lib}_${name}_tests ${prefix}.${name} ${sub} ${gui}
        LIBS ${lib} ${ARG_LIBS} PROPERTIES ${ARG_PROPERTIES})
    endif()
  endforeach()
endfunction()

# quillary_sanitized(<test-target> <ctest-name-regex>)
# The test program's tests whose CTest names match run a second time under
# AddressSanitizer and UBSan: those of the readers of outside input. The build-asan tree
# of scripts/run-tests.sh builds the target quillary_sanitized and runs the tests that
# sanitized-tests.txt names (see quillary_write_sanitized in the root CMakeLists.txt).
function(quillary_sanitized target regex)
  if(TARGET ${target})
    set_property(GLOBAL APPEND PROPERTY QUILLARY_SANITIZED_TARGETS ${target})
    set_property(GLOBAL APPEND PROPERTY QUILLARY_SANITIZED_TESTS "${regex}")
  endif()
endfunction()

function(quillary_write_sanitized)
  get_property(targets GLOBAL PROPERTY QUILLARY_SANITIZED_TARGETS)
  get_property(tests GLOBAL PROPERTY QUILLARY_SANITIZED_TESTS)
  if(targets)
    add_custom_target(quillary_sanitized)
    add_dependencies(quillary_sanitized ${targets})
    list(JOIN tests "|" regex)
    file(WRITE ${CMAKE_BINARY_DIR}/sanitized-tests.txt "^(${regex})")
  endif()
endfunction()

# The test build.headers: every public header of each library (quillary_library_folders;
# not _p.h) compiles alone in a source file of its own, with only what the library
# publishes, at -O0 -g0, without unity batches and with no precompiled header but one of
# the standard library's, so that neither hides a missing include of the tree or of Qt.
# The test builds the target quillary_headers (not part of the default build), which
# compiles again only the headers that changed. Headers listed in
# QUILLARY_HEADERS_KNOWN_FAILING (paths from the top of the tree) are left out until fixed.
set(QUILLARY_HEADERS_KNOWN_FAILING
  persistence/observation/FBDatabaseDataSource.h       # FBEntity incomplete
  )

function(quillary_write_header_checks)
  get_property(targets GLOBAL PROPERTY QUILLARY_HEADER_TARGETS)
  list(REMOVE_DUPLICATES targets)
  set(checks)
  foreach(target IN LISTS targets)
    get_target_property(headers ${target} QUILLARY_PUBLIC_HEADERS)
    set(sources)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${header})
      if(path IN_LIST QUILLARY_HEADERS_KNOWN_FAILING)
        continue()
      endif()
      string(REGEX REPLACE "\\.h$" ".cpp" source ${CMAKE_BINARY_DIR}/header-check/${path})
      set(text "#include <${path}>\n")
      set(old "")
      if(EXISTS ${source})
        file(READ ${source} old)
      endif()
      if(NOT old STREQUAL text)
        file(WRITE ${source} "${text}")
      endif()
      list(APPEND sources ${source})
    endforeach()
    if(sources)
      add_library(${target}_headers OBJECT EXCLUDE_FROM_ALL ${sources})
      target_link_libraries(${target}_headers PRIVATE ${target})
      target_compile_options(${target}_headers PRIVATE -O0 -g0)
      set_target_properties(${target}_headers PROPERTIES UNITY_BUILD OFF)
      # The standard headers alone come precompiled (half the time of a check); the Qt
      # headers and the tree's own are read as each header includes them.
      if(checks)
        list(GET checks 0 host)
        target_precompile_headers(${target}_headers REUSE_FROM ${host})
      else()
        target_precompile_headers(${target}_headers PRIVATE ${QUILLARY_PCH_STD})
      endif()
      list(APPEND checks ${target}_headers)
    endif()
  endforeach()
  if(checks)
    add_custom_target(quillary_headers)
    add_dependencies(quillary_headers ${checks})
    add_test(NAME build.headers COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}
      --target quillary_headers -j 2)
    # Its own time-out: a cold check is some minutes of compiling on two busy cores.
    set_tests_properties(build.headers PROPERTIES PROCESSORS 2 COST 1000 TIMEOUT 3600)
  endif()
endfunction()
