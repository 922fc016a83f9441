# The test framework. GoogleTest comes from, in this order:
#   1. an installed GoogleTest (Debian's libgtest-dev), found by find_package(GTest);
#   2. the GoogleTest source tree that Debian's googletest package puts in /usr/src/googletest
#      (ZEBU_GTEST_SOURCE_DIR), built here as part of this build;
# and nothing is downloaded. With neither, the tests are turned off with a warning and the
# programs still build. Either way the tests link GTest::gtest and GTest::gtest_main.
# Included from the top-level CMakeLists.txt when ZEBU_TESTS is on; may set ZEBU_TESTS to OFF.

set(ZEBU_GTEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest source tree, built when no installed GoogleTest is found")

# Builds GoogleTest (and GoogleMock where the tree has it) from source. Only what a test links
# is compiled (EXCLUDE_FROM_ALL), nothing of it is installed or packaged, and its own code is
# compiled without warnings so that they never mix with the project's.
function(zebu_build_googletest source_dir)
    if(EXISTS ${source_dir}/googlemock/CMakeLists.txt)
        set(BUILD_GMOCK ON)
    else()
        set(BUILD_GMOCK OFF)
    endif()
    set(INSTALL_GTEST OFF)
    add_subdirectory(${source_dir} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(library gtest gtest_main gmock gmock_main)
        if(NOT TARGET ${library})
            continue()
        endif()
        target_compile_options(${library} PRIVATE -w)
        if(NOT TARGET GTest::${library})  # GoogleTest 1.11 and later make these themselves
            add_library(GTest::${library} ALIAS ${library})
        endif()
    endforeach()
endfunction()

find_package(GTest QUIET)
if(GTest_FOUND OR GTEST_FOUND)
    message(STATUS "GoogleTest: the installed one")
elseif(EXISTS ${ZEBU_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(STATUS "GoogleTest: no installed one; building it from ${ZEBU_GTEST_SOURCE_DIR}")
    zebu_build_googletest(${ZEBU_GTEST_SOURCE_DIR})
else()
    message(WARNING
        "GoogleTest was not found: neither an installed one (Debian package libgtest-dev) nor "
        "its source tree in ${ZEBU_GTEST_SOURCE_DIR} (Debian package googletest; another "
        "place with -DZEBU_GTEST_SOURCE_DIR=...). The programs build, the tests are off.")
    set(ZEBU_TESTS OFF)
endif()

if(ZEBU_TESTS)
    enable_testing()
    include(GoogleTest)  # CMake's own module: gtest_discover_tests
endif()
