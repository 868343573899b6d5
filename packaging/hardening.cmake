# The hardening that Debian builds its programs with, for optimised builds: stack protector,
# fortified C library calls, position-independent executables, read-only relocations bound
# at start, and no compiler identification in the binaries (a .comment section that nothing
# reads). Debug and sanitizer builds go without it: _FORTIFY_SOURCE needs optimisation, and
# the sanitizers bring their own checks.
option(PW_HARDENING "Build optimised programs with Debian's usual hardening" ON)
option(PW_PIE "Link the programs as position-independent executables (with PW_HARDENING)" ON)

set(pw_optimised_build_types Release RelWithDebInfo MinSizeRel)
if(PW_HARDENING AND CMAKE_BUILD_TYPE IN_LIST pw_optimised_build_types
   AND NOT PW_SANITIZE AND NOT PW_FUZZ)
  add_compile_options(-fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
                      -Wformat -Werror=format-security -fno-ident)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  if(PW_PIE)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
  endif()
  set(PW_HARDENED ON)
else()
  set(PW_HARDENED OFF)
endif()

# What the programs link with beyond that: PIE only when hardened with it.
if(PW_HARDENED AND PW_PIE)
  set(PW_PROGRAM_PIE_OPTION)
else()
  set(PW_PROGRAM_PIE_OPTION -no-pie)
endif()
