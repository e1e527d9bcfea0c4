# quillary_bundle_link(<target> <relative path>)
# A relative symbolic link at <relative path> in the application's main bundle
# (share/quillary/Applications/Quillary) to the program <target> in bin, in the build tree and
# installed. The application finds the program as a resource of its bundle, while the process
# (its /proc/self/exe, prefix, libraries and name) stays the program in bin.
function(quillary_bundle_link target relative)
  set(QUILLARY_APPLICATION_BUNDLE Applications/Quillary)
  get_filename_component(folder "${relative}" DIRECTORY)
  # Up from the link's folder to the prefix: Applications/Quillary, quillary and share, plus
  # one for each folder of the relative path.
  set(up ../../../..)
  if(folder)
    string(REPLACE "/" ";" parts "${folder}")
    foreach(part IN LISTS parts)
      string(APPEND up /..)
    endforeach()
  endif()
  set(bundle ${QUILLARY_SHARE_DIR}/${QUILLARY_APPLICATION_BUNDLE})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/${folder}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${up}/bin/${target} ${bundle}/${relative}
    VERBATIM)
  install(TARGETS ${target} RUNTIME DESTINATION bin)
  install(CODE "
    set(bundle \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/quillary/${QUILLARY_APPLICATION_BUNDLE}\")
    file(MAKE_DIRECTORY \"\${bundle}/${folder}\")
    file(CREATE_LINK \"${up}/bin/${target}\" \"\${bundle}/${relative}\" SYMBOLIC)")
endfunction()

# quillary_job_tool(<Program> <source>... [GATE_ONLY])
# A job tool: the program <Program> in bin, linked with jobtool (with GATE_ONLY the gate alone:
# a tool that needs neither the document model nor the GUI layers, and so starts quickly), and
# a link of the same name in the application's main bundle.
function(quillary_job_tool name)
  cmake_parse_arguments(ARG "GATE_ONLY" "" "" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_GATE_ONLY)
    target_link_libraries(${name} PRIVATE jobtool_gate)
    # The bundle's filter programs come with jobtool's resources.
    add_dependencies(${name} jobtool_tessaline_application)
  else()
    target_link_libraries(${name} PRIVATE jobtool)
  endif()
  quillary_bundle_link(${name} ${name})
endfunction()
