# Packages from `make package` (or cpack in the build folder): one Debian
# package per install component and one .tar.gz of all of them. The Debian
# packages' dependencies on system libraries are computed from the binaries.
#
#   classroom-clouddisk-plugin  component plugin: the plugin and its translations
#   classroom-host-libs         component libs: the host's libraries, for running
#   classroom-host-dev          component sdk: headers, CMake and pkg-config
#                               files, the libraries' links, the example host
#   classroom-host              component host: the host application
#
# The Qt 6 build's packages add -qt6 to these names (classroom-host-libs-qt6,
# ...). Their files are in folders of their own, so both flavours install side
# by side, except the host application's program and manual page: the two
# host packages conflict with and replace each other.
#
# Every package carries the machine-readable copyright file and the Debian
# changelog in share/doc/<package>/.
set(CLASSROOM_DEBIAN_REVISION 1)
set(CLASSROOM_DEBIAN_VERSION ${PROJECT_VERSION}-${CLASSROOM_DEBIAN_REVISION})
set(CLASSROOM_PACKAGE_plugin classroom-clouddisk-plugin${CLASSROOM_FLAVOUR})
set(CLASSROOM_PACKAGE_libs classroom-host-libs${CLASSROOM_FLAVOUR})
set(CLASSROOM_PACKAGE_sdk classroom-host-dev${CLASSROOM_FLAVOUR})
set(CLASSROOM_PACKAGE_host classroom-host${CLASSROOM_FLAVOUR})
# The other flavour's host package, which installs the same program.
if(CLASSROOM_FLAVOUR)
    set(CLASSROOM_OTHER_HOST_PACKAGE classroom-host)
else()
    set(CLASSROOM_OTHER_HOST_PACKAGE classroom-host-qt6)
endif()

set(CPACK_PACKAGE_NAME classroom${CLASSROOM_FLAVOUR})
set(CPACK_PACKAGE_VENDOR "${CLOUDDISK_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${CLOUDDISK_VENDOR} <clouddisk@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${CLOUDDISK_URL}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_COMPONENTS_ALL plugin libs sdk host)

# Each package's Debian description: its summary line, then lines of at most
# 80 characters (CPack indents them but does not wrap them). No common summary
# (CPACK_PACKAGE_DESCRIPTION_SUMMARY), which CPack would put before each.
set(CPACK_COMPONENT_PLUGIN_DISPLAY_NAME "Cloud disk plugin")
set(CPACK_DEBIAN_PLUGIN_DESCRIPTION "cloud disk plugin for the classroom host
The cloud disk plugin puts the cloud disk manager into the classroom host's
object pool: a panel with one tab per cloud disk, each showing the cloud disk
web page, whose chosen files reach the host as requests. With its Chinese
translation. Built with Qt ${CLASSROOM_QT_VERSION}.")
set(CPACK_COMPONENT_PLUGIN_DEPENDS libs)

set(CPACK_COMPONENT_LIBS_DISPLAY_NAME "Classroom host libraries")
set(CPACK_DEBIAN_LIBS_DESCRIPTION "classroom host libraries (Qt ${CLASSROOM_QT})
The libraries of the classroom host that its plugins and the host
application run against: the extension system, the utilities and settings,
the classroom model, the core engine and the widgets. Built with
Qt ${CLASSROOM_QT_VERSION}; installed in a private folder.")

set(CPACK_COMPONENT_SDK_DISPLAY_NAME "Classroom host SDK")
set(CPACK_DEBIAN_SDK_DESCRIPTION "classroom host SDK: headers, CMake and pkg-config files
For building plugins and hosts against the classroom host libraries: their
headers (with the cloud disk manager's signals and the SDK's version), the
ClassroomHost CMake package, the classroom-host pkg-config file and an
example host. Built with Qt ${CLASSROOM_QT_VERSION}.")
set(CPACK_COMPONENT_SDK_DEPENDS libs)

set(CPACK_COMPONENT_HOST_DISPLAY_NAME "Classroom host")
set(CPACK_DEBIAN_HOST_DESCRIPTION "classroom host application for the cloud disk plugin
The classroom host loads the plugins, shows the cloud disk panel with a
built-in sample page and lists every request it receives; it can also run
scripted, writing an event log. Built with Qt ${CLASSROOM_QT_VERSION}; the
host packages of the two Qts install the same program, so only one at a time.")
set(CPACK_COMPONENT_HOST_DEPENDS libs)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CLASSROOM_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE classroom)
set(CPACK_DEBIAN_HOST_PACKAGE_CONFLICTS ${CLASSROOM_OTHER_HOST_PACKAGE})
set(CPACK_DEBIAN_HOST_PACKAGE_REPLACES ${CLASSROOM_OTHER_HOST_PACKAGE})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_SDK_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBS_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The host libraries are found in the build tree while the packages are made;
# between the packages the component dependencies above stand for them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# Stripped binaries; CPack moves their debug symbols into a -dbgsym package
# each (.ddeb). It needs them unstripped, so CPACK_STRIP_FILES stays off.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ClassroomMendDebugPackages.cmake)
foreach(component plugin libs sdk host)
    string(TOUPPER ${component} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${CLASSROOM_PACKAGE_${component}})
endforeach()
# The headers need nothing to be stripped.
set(CPACK_DEBIAN_SDK_DEBUGINFO_PACKAGE OFF)
# The libraries live in a private folder that only the host's run paths name,
# so the dynamic linker's cache has nothing to learn from them: CPack's
# ldconfig scripts are left out by naming scripts that do not exist.
set(CPACK_DEBIAN_LIBS_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/no-maintainer-scripts/postinst
    ${CMAKE_CURRENT_BINARY_DIR}/no-maintainer-scripts/postrm)
# find_package(ClassroomHost) looks for Qt's CMake packages; the libraries
# alone (what the host package needs) do not.
if(CLASSROOM_QT STREQUAL "5")
    set(CPACK_DEBIAN_SDK_PACKAGE_RECOMMENDS "qtbase5-dev, qtwebengine5-dev, libqt5webchannel5-dev")
else()
    set(CPACK_DEBIAN_SDK_PACKAGE_RECOMMENDS "qt6-base-dev, qt6-webengine-dev, qt6-webchannel-dev")
endif()
set(CPACK_DEBIAN_HOST_PACKAGE_RECOMMENDS ${CLASSROOM_PACKAGE_plugin})

# One archive holding every component, in the installed layout, with
# stripped binaries (the Debian packages strip theirs into -dbgsym packages,
# which needs them unstripped: see ClassroomCPackOptions.cmake).
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/ClassroomCPackOptions.cmake)
set(CPACK_SOURCE_GENERATOR "")

# The packaged binaries keep their debug information until CPack moves it
# into the -dbgsym packages.
foreach(target extensionsystem OruUtils CommEngine OruCoreEngine OruWidgets cloudDiskPluginCore
               CloudDiskPlugin classroom-host-parts classroom-host classroom-log-keeper)
    target_compile_options(${target} PRIVATE -g)
endforeach()

# The copyright file, debian/copyright (which dpkg-buildpackage installs
# too): the MIT licence of LICENSE, in the machine-readable format (Debian
# calls this licence Expat). It must be LICENSE's text with this project's
# contact and address, as packaging/debian/copyright.in makes it.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence_text)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" licence_text "${licence_text}")
string(REGEX REPLACE "\n$" "" licence_text "${licence_text}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REGEX REPLACE "\n" "\n " licence_text " ${licence_text}")
set(CLASSROOM_LICENCE_TEXT "${licence_text}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
    ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright @ONLY)
file(READ ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright copyright_made)
file(READ ${PROJECT_SOURCE_DIR}/debian/copyright copyright_kept)
if(NOT copyright_made STREQUAL copyright_kept)
    message(FATAL_ERROR "debian/copyright differs from what LICENSE and packaging/debian/copyright.in "
                        "make (${CMAKE_CURRENT_BINARY_DIR}/debian/copyright): copy that file over it.")
endif()

# The Debian changelog: its latest entry must be this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^classroom \\(${CLASSROOM_DEBIAN_VERSION}\\) ")
    message(FATAL_ERROR "debian/changelog begins with '${changelog_top}'; "
                        "its latest entry must be for ${CLASSROOM_DEBIAN_VERSION}.")
endif()
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/debian/changelog > ${changelog_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
    VERBATIM)

# The manual page of classroom-host, made from its --help and --version,
# with the sections --help has no room for (exit status, environment, files,
# the event log, examples) from packaging/classroom-host.h2m.
find_program(CLASSROOM_HELP2MAN help2man REQUIRED)
set(manpage ${CMAKE_CURRENT_BINARY_DIR}/man/classroom-host.1)
set(manpage_include ${PROJECT_SOURCE_DIR}/packaging/classroom-host.h2m)
add_custom_command(OUTPUT ${manpage}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${CLASSROOM_HELP2MAN} --no-info --section=1
            "--name=load the cloud disk plugin and show its panel"
            --include=${manpage_include}
            --output=${manpage} $<TARGET_FILE:classroom-host>
    COMMAND gzip -9nf ${manpage}
    DEPENDS classroom-host ${manpage_include}
    VERBATIM)
add_custom_target(classroom-package-docs ALL DEPENDS ${changelog_gz} ${manpage}.gz)

foreach(component plugin libs sdk host)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright ${changelog_gz}
        DESTINATION ${CLASSROOM_INSTALL_DOCDIR}/${CLASSROOM_PACKAGE_${component}}
        COMPONENT ${component})
endforeach()
install(FILES ${manpage}.gz DESTINATION ${CLASSROOM_INSTALL_MANDIR}/man1 COMPONENT host)
# lintian's overrides for what it cannot see (each with its reason).
configure_file(${PROJECT_SOURCE_DIR}/packaging/lintian/classroom-host.in
    ${CMAKE_CURRENT_BINARY_DIR}/lintian/${CLASSROOM_PACKAGE_host} @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian/${CLASSROOM_PACKAGE_host}
    DESTINATION share/lintian/overrides COMPONENT host)
# The example host, for building against the installed SDK.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/minimal-host
    DESTINATION ${CLASSROOM_INSTALL_DOCDIR}/${CLASSROOM_PACKAGE_sdk}/examples
    COMPONENT sdk)

include(CPack)
