# Makes BUILD_DIR/Quillsetup: the installer (bin, lib, its bundle, the start script) and,
# inside its bundle, the payload: the installed tree of the build, stripped, with modes
# that leave nothing writable by others. Then packs it as quillsetup-VERSION.tar.gz.
set(folder ${BUILD_DIR}/Quillsetup)
set(payload ${folder}/share/quillary/Applications/Quillsetup/payload)
file(REMOVE_RECURSE ${folder})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${folder}
    --component quillsetup --strip
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${payload} --strip
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND chmod -R go-w ${folder} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf quillsetup-${VERSION}.tar.gz Quillsetup
  WORKING_DIRECTORY ${BUILD_DIR} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Installer: ${folder} and ${BUILD_DIR}/quillsetup-${VERSION}.tar.gz")
