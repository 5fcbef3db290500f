# The installed layout (the Debian package, scripts/package): the executables in
# lib/cronarca with links in bin, the program's read-only files in share/cronarca (the
# program finds them relative to its executables: core/AppPaths), nothing that is written.
set(CRONARCA_INSTALL_PROGRAM_DIR lib/cronarca)
set(CRONARCA_INSTALL_SHARED_DIR share/cronarca)
file(RELATIVE_PATH CRONARCA_SHARED_FROM_PROGRAM /${CRONARCA_INSTALL_PROGRAM_DIR} /${CRONARCA_INSTALL_SHARED_DIR})

# cronarca_install_beside_program(FILE [SUBFOLDER]): a file that the build writes beside the
# program (into CMAKE_RUNTIME_OUTPUT_DIRECTORY, where workdir() finds it) goes into
# share/cronarca[/SUBFOLDER] too, when it was built (a manual, an engine configuration, ...).
function(cronarca_install_beside_program file)
  set(dest ${CRONARCA_INSTALL_SHARED_DIR})
  if(ARGC GREATER 1)
    set(dest ${dest}/${ARGV1})
  endif()
  install(FILES ${file} DESTINATION ${dest} OPTIONAL)
endfunction()
