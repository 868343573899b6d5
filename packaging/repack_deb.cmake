# Run by cpack after it made the .deb: packs the same files and control data again with
# Debian's own dpkg-deb, whose archives depend on nothing but their contents and
# SOURCE_DATE_EPOCH: members and files sorted by name, owned by root, their time stamps that
# epoch, and modes that do not follow the umask of the build (cpack's own archive takes its
# members' modes from it).
find_program(dpkg_deb dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${dpkg_deb} --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  # Nothing in the package is writable by group or others.
  execute_process(COMMAND chmod -R go-w "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${dpkg_deb} --root-owner-group -Zgzip -z9 --build "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
