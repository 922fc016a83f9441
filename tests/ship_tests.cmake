# What a sysop installs: the manual pages, the Debian package, and -SN on an installed program.
# Included from tests/CMakeLists.txt, after zebu_e2e_test is defined.

# A test whose tools are not installed is skipped (status 77) and says why in its output
# (ctest -V, or Testing/Temporary/LastTest.log); configuring names the missing tools too.
set(ZEBU_MAN_PAGE_SOURCES ${PROJECT_SOURCE_DIR}/man/zebu.1 ${PROJECT_SOURCE_DIR}/man/zebusplt.1
                          ${PROJECT_SOURCE_DIR}/man/zebu.5)
add_test(NAME man_pages
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/man_pages_test.sh man ${ZEBU_MAN_PAGE_SOURCES})
add_test(NAME man_pages_lint
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/man_pages_test.sh lint ${ZEBU_MAN_PAGE_SOURCES})
set_tests_properties(man_pages man_pages_lint PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

find_program(ZEBU_MANDOC mandoc)
if(NOT ZEBU_MANDOC)
    message(STATUS "mandoc is not installed: the test man_pages_lint will be skipped")
endif()
find_program(ZEBU_LINTIAN lintian)
if(NOT ZEBU_LINTIAN AND TARGET zebu)
    message(STATUS "lintian is not installed: the test package_deb will leave out its lintian check")
endif()

find_program(ZEBU_HARDENING_CHECK hardening-check)
if(NOT ZEBU_HARDENING_CHECK AND TARGET zebu)
    message(STATUS "hardening-check is not installed: the test package_deb will leave out that check")
endif()

if(TARGET zebu)
    # cpack packs what `cmake --install` would install from this build directory. A build with
    # every hardening flag (cmake/Hardening.cmake in an optimised build type) must show them all.
    set(hardening plain)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # The hardening tools read the marks GCC leaves (the fortified calls, the stack-clash
        # probes); another compiler's hardened code does not show them all.
        set(hardening "not-gcc")
    elseif(ZEBU_HARDENED_CONFIGS)
        string(JOIN "," configs ${ZEBU_HARDENED_CONFIGS})
        set(hardening "$<IF:$<CONFIG:${configs}>,hardened,plain>")
    endif()
    add_test(NAME package_deb
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh
                     ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${hardening})
    set_tests_properties(package_deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

    zebu_e2e_test(system_name_install_tests ${CMAKE_CURRENT_LIST_DIR}/system_name_install_test.cpp)
endif()
