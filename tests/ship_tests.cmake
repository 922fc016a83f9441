# What a sysop installs: the manual pages, the Debian package, and -SN on an installed program.
# Included from tests/CMakeLists.txt, after zebu_e2e_test is defined.

add_test(NAME man_pages
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/man_pages_test.sh
                 ${PROJECT_SOURCE_DIR}/man/zebu.1 ${PROJECT_SOURCE_DIR}/man/zebusplt.1)
set_tests_properties(man_pages PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

if(TARGET zebu)
    # cpack packs what `cmake --install` would install from this build directory.
    add_test(NAME package_deb
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh
                     ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
    set_tests_properties(package_deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

    zebu_e2e_test(system_name_install_tests ${CMAKE_CURRENT_LIST_DIR}/system_name_install_test.cpp)
endif()
