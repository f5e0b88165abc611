# Which Qt the whole tree builds against, and everything that depends on it.
# This is the only CMake file that names a Qt major version: the others
# link the versionless targets (Qt::Core, Qt::Widgets, ...) and use the
# variables and the function below.
#
#   CLASSROOM_QT                 5 (default; 5.9 or later) or 6 (6.4 or later),
#                                set with -DCLASSROOM_QT=6
#   CLASSROOM_HOST_CXX_STANDARD  the C++ standard of what a host builds, the
#                                plugin and the host libraries: 14 on Qt 5
#                                (the hosts still build so), 17 on Qt 6
#                                (which requires it)
#   CLASSROOM_QT_LUPDATE         the lupdate program's target
#   classroom_add_translation(<var> <ts files...>)

set(CLASSROOM_QT 5 CACHE STRING "Qt major version to build against: 5 or 6")
set_property(CACHE CLASSROOM_QT PROPERTY STRINGS 5 6)
# The other Qt's packages would mix with the cached ones: one folder, one Qt.
if(DEFINED CACHE{CLASSROOM_QT_CONFIGURED} AND NOT CLASSROOM_QT_CONFIGURED STREQUAL CLASSROOM_QT)
    message(FATAL_ERROR "This build folder is for Qt ${CLASSROOM_QT_CONFIGURED}; "
                        "build Qt ${CLASSROOM_QT} in a folder of its own.")
endif()

set(CLASSROOM_QT_COMPONENTS Core Gui Widgets WebEngineWidgets WebChannel Test LinguistTools)

if(CLASSROOM_QT STREQUAL "5")
    find_package(Qt5 5.9 REQUIRED COMPONENTS ${CLASSROOM_QT_COMPONENTS})
    set(CLASSROOM_HOST_CXX_STANDARD 14)
elseif(CLASSROOM_QT STREQUAL "6")
    find_package(Qt6 6.4 REQUIRED COMPONENTS ${CLASSROOM_QT_COMPONENTS})
    set(CLASSROOM_HOST_CXX_STANDARD 17)
else()
    message(FATAL_ERROR "CLASSROOM_QT is '${CLASSROOM_QT}'; it must be 5 or 6.")
endif()
set(CLASSROOM_QT_CONFIGURED ${CLASSROOM_QT} CACHE INTERNAL "The Qt major version of this build folder")

# What Qt had deprecated by the version the tree is tested with is not there
# at all: a deprecated call fails the build instead of warning. Deprecations
# of later Qt versions still only warn.
if(CLASSROOM_QT STREQUAL "5")
    add_compile_definitions(QT_DISABLE_DEPRECATED_BEFORE=0x050F00)
else()
    add_compile_definitions(QT_DISABLE_DEPRECATED_BEFORE=0x060400)
endif()
set(CLASSROOM_QT_VERSION ${Qt${CLASSROOM_QT}Core_VERSION})
message(STATUS "Building against Qt ${CLASSROOM_QT_VERSION}")

# Qt 5 before 5.15 has no versionless targets: make them.
foreach(component ${CLASSROOM_QT_COMPONENTS})
    if(NOT component STREQUAL "LinguistTools" AND NOT TARGET Qt::${component})
        add_library(Qt::${component} INTERFACE IMPORTED)
        set_target_properties(Qt::${component} PROPERTIES
            INTERFACE_LINK_LIBRARIES Qt${CLASSROOM_QT}::${component})
    endif()
endforeach()

set(CLASSROOM_QT_LUPDATE Qt${CLASSROOM_QT}::lupdate)

function(classroom_add_translation var)
    if(CLASSROOM_QT STREQUAL "5")
        qt5_add_translation(qm_files ${ARGN})
    else()
        qt6_add_translation(qm_files ${ARGN})
    endif()
    set(${var} ${qm_files} PARENT_SCOPE)
endfunction()
