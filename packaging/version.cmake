# The package's name, and its version: the project's (the project() call of the top-level
# CMakeLists.txt, the one place where the version is written). The latest entry of
# debian/changelog names the same version, which the test changelog_version checks
# (packaging/check_version.cmake).
set(PW_PACKAGE_NAME portwise-tri-selftuner)
set(PW_PACKAGE_VERSION ${PROJECT_VERSION})
