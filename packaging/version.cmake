# The package's name and version are those of the latest entry of debian/changelog, the one
# place where a version is written. Read at every configure (never cached), and a change to
# the changelog configures the build again, so no build directory keeps an old version.
set(pw_changelog ${CMAKE_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pw_changelog})
file(STRINGS ${pw_changelog} pw_changelog_head LIMIT_COUNT 1)
if(NOT pw_changelog_head MATCHES "^([a-z0-9][a-z0-9.+-]*) \\(([^)]+)\\)")
  message(FATAL_ERROR "debian/changelog: no package name and version on its first line")
endif()
# A version cached by an older build directory would hide the changelog's.
unset(PW_PACKAGE_VERSION CACHE)
set(PW_PACKAGE_NAME ${CMAKE_MATCH_1})
set(PW_PACKAGE_VERSION ${CMAKE_MATCH_2})
