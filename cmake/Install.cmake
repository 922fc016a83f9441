# Installation: the two programs, their manual pages, and the Debian package built by CPack.
#   cmake --install build --prefix /usr/local
#   cd build && cpack -G DEB
include(GNUInstallDirs)

install(TARGETS zebu zebusplt DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages. Debian packages carry them compressed with gzip -9n (no name or time stamp in
# the header, so the same page always gives the same bytes); without gzip they go in plain.
set(ZEBU_MAN_PAGES ${PROJECT_SOURCE_DIR}/man/zebu.1 ${PROJECT_SOURCE_DIR}/man/zebusplt.1)
find_program(ZEBU_GZIP gzip)
if(ZEBU_GZIP)
    set(compressed_pages)
    foreach(page IN LISTS ZEBU_MAN_PAGES)
        get_filename_component(page_name ${page} NAME)
        set(compressed ${PROJECT_BINARY_DIR}/man/${page_name}.gz)
        add_custom_command(
            OUTPUT ${compressed}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
            COMMAND ${ZEBU_GZIP} -9n -c ${page} > ${compressed}
            DEPENDS ${page}
            COMMENT "Compressing manual page ${page_name}"
            VERBATIM)
        list(APPEND compressed_pages ${compressed})
    endforeach()
    add_custom_target(zebu_man_pages ALL DEPENDS ${compressed_pages})
    install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    install(FILES ${ZEBU_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
