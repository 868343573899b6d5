# Fails unless the latest entry of the changelog CHANGELOG names the version VERSION (its
# upstream part: a Debian revision after the last hyphen, if any, is left out).
#   cmake -DVERSION=1.1.0 -DCHANGELOG=debian/changelog -P packaging/check_version.cmake
file(STRINGS "${CHANGELOG}" head LIMIT_COUNT 1)
if(NOT head MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG}: no package name and version on its first line: ${head}")
endif()
set(entry "${CMAKE_MATCH_1}")
string(REGEX REPLACE "-[^-]*$" "" upstream "${entry}")
if(NOT upstream STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} names ${entry}, the project's version is ${VERSION}: "
                      "a new version goes into both, the project() call and the changelog")
endif()
message(STATUS "${CHANGELOG} names ${entry}, the project's version ${VERSION}")
