# Installation: the two programs, their manual pages, the documentation, and the Debian package
# built by CPack.
#   cmake --install build --prefix /usr/local
#   cd build && cpack -G DEB
include(GNUInstallDirs)

install(TARGETS zebu zebusplt DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the changelog are installed compressed with gzip -9n, as Debian wants them (no
# name or time stamp in the header, so the same file always gives the same bytes); without gzip
# they go in plain.
find_program(ZEBU_GZIP gzip)
set(ZEBU_COMPRESSED_FILES)

# zebu_install_compressed(SOURCE NAME DESTINATION): installs SOURCE as NAME.gz in DESTINATION.
function(zebu_install_compressed source name destination)
    if(NOT ZEBU_GZIP)
        install(FILES ${source} DESTINATION ${destination} RENAME ${name})
        return()
    endif()
    set(compressed ${PROJECT_BINARY_DIR}/compressed/${destination}/${name}.gz)
    get_filename_component(directory ${compressed} DIRECTORY)
    add_custom_command(
        OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
        COMMAND ${ZEBU_GZIP} -9n -c ${source} > ${compressed}
        DEPENDS ${source}
        COMMENT "Compressing ${name}"
        VERBATIM)
    install(FILES ${compressed} DESTINATION ${destination})
    set(ZEBU_COMPRESSED_FILES ${ZEBU_COMPRESSED_FILES} ${compressed} PARENT_SCOPE)
endfunction()

foreach(page zebu.1 zebusplt.1)
    zebu_install_compressed(${PROJECT_SOURCE_DIR}/man/${page} ${page} ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
zebu_install_compressed(${PROJECT_SOURCE_DIR}/man/zebu.5 zebu.5 ${CMAKE_INSTALL_MANDIR}/man5)

# The package is its own upstream (a native Debian package): its changelog is changelog.gz, and
# the copyright file is in Debian's machine-readable format.
zebu_install_compressed(${PROJECT_SOURCE_DIR}/cmake/debian/changelog changelog
                        ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(ZEBU_COMPRESSED_FILES)
    add_custom_target(zebu_compressed_docs ALL DEPENDS ${ZEBU_COMPRESSED_FILES})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
