# Read by CPack once for each generator (CPACK_PROJECT_CONFIG_FILE): the
# archive holds stripped binaries; the Debian generator strips them itself,
# moving the debug symbols into the -dbgsym packages.
if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_STRIP_FILES ON)
endif()
