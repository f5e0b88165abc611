# Run by CPack after it made the packages (CPACK_POST_BUILD_SCRIPTS): mends
# the -dbgsym packages of CMake's Debian generator, whose md5sums name each
# file by its path in CPack's staging folder instead of its installed path,
# and which have no share/doc entry. Each is rebuilt with its md5sums made
# afresh and share/doc/<package>-dbgsym linked to its package's folder, as
# Debian's own debug packages have it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(output_dir "${package_file}" DIRECTORY)
    list(APPEND output_dirs "${output_dir}")
endforeach()
list(REMOVE_DUPLICATES output_dirs)
foreach(output_dir IN LISTS output_dirs)
    file(GLOB ddebs "${output_dir}/*-dbgsym_*.ddeb")
    foreach(ddeb IN LISTS ddebs)
        set(tree "${CPACK_TOPLEVEL_DIRECTORY}/mended-dbgsym")
        file(REMOVE_RECURSE "${tree}")
        execute_process(COMMAND dpkg-deb -R "${ddeb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND dpkg-deb -f "${ddeb}" Package
            OUTPUT_VARIABLE package OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX REPLACE "-dbgsym$" "" main_package "${package}")

        file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
        list(SORT files)
        set(md5sums "")
        foreach(file IN LISTS files)
            file(MD5 "${tree}/${file}" sum)
            string(APPEND md5sums "${sum}  ${file}\n")
        endforeach()
        file(WRITE "${tree}/DEBIAN/md5sums" "${md5sums}")

        file(MAKE_DIRECTORY "${tree}/usr/share/doc")
        file(CREATE_LINK "${main_package}" "${tree}/usr/share/doc/${package}" SYMBOLIC)
        execute_process(COMMAND dpkg-deb --root-owner-group -b "${tree}" "${ddeb}"
            OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
        file(REMOVE_RECURSE "${tree}")
        message(STATUS "Mended ${ddeb}")
    endforeach()
endforeach()
