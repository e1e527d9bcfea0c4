# quillary_job_tool(<Program> <source>...)
# A job tool: the program <Program> in bin, linked with jobtool, and a relative symbolic link
# of the same name in the application's main bundle (share/quillary/Applications/Quillary),
# in the build tree and installed. The application finds the tool as a resource of its
# bundle, while the process (its /proc/self/exe, prefix, libraries and name) stays the
# program in bin.
function(quillary_job_tool name)
  set(QUILLARY_APPLICATION_BUNDLE Applications/Quillary)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE jobtool)
  set(link ../../../../bin/${name})
  set(bundle ${QUILLARY_SHARE_DIR}/${QUILLARY_APPLICATION_BUNDLE})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${link} ${bundle}/${name}
    VERBATIM)
  install(TARGETS ${name} RUNTIME DESTINATION bin)
  install(CODE "
    set(bundle \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/quillary/${QUILLARY_APPLICATION_BUNDLE}\")
    file(MAKE_DIRECTORY \"\${bundle}\")
    file(CREATE_LINK \"${link}\" \"\${bundle}/${name}\" SYMBOLIC)")
endfunction()
