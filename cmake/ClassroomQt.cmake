# Which Qt the whole tree builds against, and everything that depends on it.
# This is the only CMake file that names a Qt major version; the others use
# the variables and the function below (a plugin built alone against the
# installed host SDK takes the same values from the ClassroomHost package).
#
#   CLASSROOM_QT                 5 (the default; Qt 5.9 or later) or 6 (Qt 6.4
#                                or later), set with -DCLASSROOM_QT=6
#   CLASSROOM_QT_PACKAGE         Qt's package and target prefix: Qt5 or Qt6
#                                (${CLASSROOM_QT_PACKAGE}::Core, ...)
#   CLASSROOM_QT_MIN_VERSION     the oldest Qt of that major version
#   CLASSROOM_QT_VERSION         the Qt found
#   CLASSROOM_FLAVOUR            what the Qt 6 build's packages, folders and
#                                SDK files add to their names: empty on Qt 5,
#                                -qt6 on Qt 6, so that both install side by side
#   CLASSROOM_HOST_CXX_STANDARD  the C++ standard of what a host builds, the
#                                plugin and the host libraries: 14 on Qt 5
#                                (the hosts still build so), 17 on Qt 6
#                                (which requires it)
#   classroom_add_translation(<var> <ts files...>)

set(CLASSROOM_QT 5 CACHE STRING "Qt major version to build against: 5 or 6")
set_property(CACHE CLASSROOM_QT PROPERTY STRINGS 5 6)
# The other Qt's packages would mix with the cached ones: one folder, one Qt.
if(DEFINED CACHE{CLASSROOM_QT_CONFIGURED} AND NOT CLASSROOM_QT_CONFIGURED STREQUAL CLASSROOM_QT)
    message(FATAL_ERROR "This build folder is for Qt ${CLASSROOM_QT_CONFIGURED}; "
                        "build Qt ${CLASSROOM_QT} in a folder of its own.")
endif()

if(CLASSROOM_QT STREQUAL "5")
    set(CLASSROOM_QT_MIN_VERSION 5.9)
    set(CLASSROOM_HOST_CXX_STANDARD 14)
    # What Qt had deprecated by the version the tree is tested with is not
    # there at all: a deprecated call fails the build instead of warning.
    # Deprecations of later Qt versions still only warn.
    set(tested_version 0x050F00)
    set(CLASSROOM_FLAVOUR "")
elseif(CLASSROOM_QT STREQUAL "6")
    set(CLASSROOM_QT_MIN_VERSION 6.4)
    set(CLASSROOM_HOST_CXX_STANDARD 17)
    set(tested_version 0x060400)
    set(CLASSROOM_FLAVOUR -qt6)
else()
    message(FATAL_ERROR "CLASSROOM_QT is '${CLASSROOM_QT}'; it must be 5 or 6.")
endif()
set(CLASSROOM_QT_PACKAGE Qt${CLASSROOM_QT})
find_package(${CLASSROOM_QT_PACKAGE} ${CLASSROOM_QT_MIN_VERSION} REQUIRED
    COMPONENTS Core Gui Widgets WebEngineWidgets WebChannel Test LinguistTools)
set(CLASSROOM_QT_CONFIGURED ${CLASSROOM_QT} CACHE INTERNAL "The Qt major version of this build folder")
set(CLASSROOM_QT_VERSION ${${CLASSROOM_QT_PACKAGE}Core_VERSION})
message(STATUS "Building against Qt ${CLASSROOM_QT_VERSION}")
add_compile_definitions(QT_DISABLE_DEPRECATED_BEFORE=${tested_version})

function(classroom_add_translation var)
    if(CLASSROOM_QT STREQUAL "5")
        qt5_add_translation(qm_files ${ARGN})
    else()
        qt6_add_translation(qm_files ${ARGN})
    endif()
    set(${var} ${qm_files} PARENT_SCOPE)
endfunction()
