# The hardening that Debian builds its programs with: position-independent executables,
# stack protector, read-only relocations bound at start, fortified C library calls, and no
# compiler identification in the binaries (a .comment section that nothing reads). PIE holds
# for every build type, None (the Debian package's) included; _FORTIFY_SOURCE needs
# optimisation, so it is added here only for the optimised build types (a None build takes
# it from CPPFLAGS, as dpkg-buildflags gives it). Sanitizer and fuzz builds bring their own
# checks and go without the rest.
option(PW_HARDENING "Build the programs with Debian's usual hardening" ON)
option(PW_PIE "Link the programs as position-independent executables (with PW_HARDENING)" ON)

if(PW_HARDENING AND PW_PIE)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  set(PW_PROGRAM_PIE_OPTION)
else()
  set(PW_PROGRAM_PIE_OPTION -no-pie)
endif()

set(pw_optimised_build_types Release RelWithDebInfo MinSizeRel)
if(PW_HARDENING AND NOT PW_SANITIZE AND NOT PW_FUZZ)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security -fno-ident)
  if(CMAKE_BUILD_TYPE IN_LIST pw_optimised_build_types)
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
