# Packages from `make package` (or cpack in the build folder): one Debian
# package per install component and one .tar.gz of all of them. The Debian
# packages' dependencies on system libraries are computed from the binaries.
set(CPACK_PACKAGE_NAME classroom)
set(CPACK_PACKAGE_VENDOR "${CLOUDDISK_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${CLOUDDISK_VENDOR} <clouddisk@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cloud disk plugin for the online classroom, with its host")
set(CPACK_PACKAGE_HOMEPAGE_URL "${CLOUDDISK_URL}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_COMPONENTS_ALL plugin sdk host)

set(CPACK_COMPONENT_PLUGIN_DISPLAY_NAME "Cloud disk plugin")
set(CPACK_COMPONENT_PLUGIN_DESCRIPTION
    "The cloud disk plugin library for the classroom host, with its translations.")
set(CPACK_COMPONENT_PLUGIN_DEPENDS sdk)
set(CPACK_COMPONENT_SDK_DISPLAY_NAME "Classroom host SDK")
set(CPACK_COMPONENT_SDK_DESCRIPTION
    "The classroom host's libraries, their headers and the ClassroomHost CMake package.")
set(CPACK_COMPONENT_HOST_DISPLAY_NAME "Classroom host")
set(CPACK_COMPONENT_HOST_DESCRIPTION
    "The classroom host application, which loads the plugins and shows the cloud disk.")
set(CPACK_COMPONENT_HOST_DEPENDS sdk)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The host libraries are found in the build tree while the packages are made;
# between the packages the component dependencies above stand for them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME classroom-clouddisk-plugin)
set(CPACK_DEBIAN_SDK_PACKAGE_NAME classroom-host-sdk)
# find_package(ClassroomHost) looks for Qt's CMake packages; the libraries
# alone (what the host package needs) do not.
set(CPACK_DEBIAN_SDK_PACKAGE_RECOMMENDS "qtbase5-dev, qtwebengine5-dev, libqt5webchannel5-dev")
set(CPACK_DEBIAN_HOST_PACKAGE_NAME classroom-host)
set(CPACK_DEBIAN_HOST_PACKAGE_RECOMMENDS classroom-clouddisk-plugin)

# One archive holding every component, in the installed layout.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_SOURCE_GENERATOR "")

include(CPack)
