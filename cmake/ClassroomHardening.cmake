# Debian's hardening for everything built here, as a Debian package build
# has it: dpkg-buildflags with every hardening feature (fortified functions,
# the stack protector and clash protection, control-flow protection, format
# checks, read-only relocations bound at start). Programs are position
# independent already (Debian's compiler makes PIE by default; Qt's targets
# ask for -fPIC). Optimisation and debug levels stay the build type's.
#
# A build under dpkg-buildpackage gets these flags from the environment
# (debian/rules turns this off); the sanitizer and fuzz builds keep their own
# instrumentation and go without, as do Debug builds, where fortification
# needs an optimising build.
find_program(CLASSROOM_DPKG_BUILDFLAGS dpkg-buildflags)
set(hardening_default OFF)
if(CLASSROOM_DPKG_BUILDFLAGS AND NOT CLASSROOM_SANITIZE AND NOT CLASSROOM_FUZZ
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(hardening_default ON)
endif()
option(CLASSROOM_DEBIAN_HARDENING "Build with dpkg-buildflags' hardening flags" ${hardening_default})
unset(hardening_default)

if(CLASSROOM_DEBIAN_HARDENING)
    # One variable a flag set, read with every feature on.
    function(classroom_dpkg_buildflags var kind)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${CLASSROOM_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        # The build type decides optimisation and debug information; log
        # lines keep the sources' own paths (no -ffile-prefix-map).
        list(FILTER flags EXCLUDE REGEX "^-(O[0-9sgz]?|g[0-9]?|ffile-prefix-map=.*)$")
        set(${var} ${flags} PARENT_SCOPE)
    endfunction()
    classroom_dpkg_buildflags(hardening_cppflags CPPFLAGS)
    classroom_dpkg_buildflags(hardening_cxxflags CXXFLAGS)
    classroom_dpkg_buildflags(hardening_ldflags LDFLAGS)
    add_compile_options(${hardening_cppflags} ${hardening_cxxflags})
    add_link_options(${hardening_ldflags})
    message(STATUS "Hardening: ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags}")
    unset(hardening_cppflags)
    unset(hardening_cxxflags)
    unset(hardening_ldflags)
endif()
