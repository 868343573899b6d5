# Builds that give the same bytes wherever and whenever they run: source and build paths do
# not enter the objects (__FILE__, __builtin_FILE, debug information), and the package takes
# its time stamps from SOURCE_DATE_EPOCH, which defaults to the time of the last commit (see
# packaging/cpack_options.cmake.in).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
