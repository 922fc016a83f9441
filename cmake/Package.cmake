# The Debian package: `cpack -G DEB` in the build directory gives zebu_<version>_<arch>.deb,
# which installs the programs in /usr/bin, the manual pages in /usr/share/man/man1, and the
# copyright file, changelog and README in /usr/share/doc/zebu (see Install.cmake). The version
# has no Debian revision: the package is its own upstream, and cmake/debian/changelog's latest
# entry carries the same version.
set(ZEBU_PACKAGE_MAINTAINER "ZEBU maintainers <zebu@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zebu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZEBU_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description as Debian shows it: lines of less than 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "zebu reads the activity log of a FidoNet mailer (FD.LOG) and writes a"
    "fixed-layout report of message transfers and calls per node, file"
    "transfers, session costs, undialable nodes and a summary. zebusplt cuts"
    "a report into one file per part.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZEBU_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps where it is installed. sort and gzip, which zebu starts,
# come from essential packages (coreutils, gzip), which are never listed as dependencies; the
# other decompressors are needed only for logs compressed with them or packed in a ZIP archive.
find_program(ZEBU_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZEBU_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bzip2, xz-utils, zstd, unzip")

include(CPack)
