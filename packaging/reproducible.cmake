# Builds that give the same bytes wherever and whenever they run: source and build paths do
# not enter the objects (__FILE__, __builtin_FILE, debug information). The Debian package
# takes its time stamps from SOURCE_DATE_EPOCH, which dpkg-buildpackage (and debian/rules run
# alone) sets from the date of debian/changelog's latest entry when the caller sets none.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
