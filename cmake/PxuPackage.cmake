# `make package` (cpack in the release build): one Debian package, px-utility, with both
# libraries, the headers, the CMake package, the pkg-config file, the pxu tool, its manual page
# and bash completion, installed below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME px-utility)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Plexa)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Plexa shared utility library (px_utility) with its Korva host stand-in and the pxu tool")
set(CPACK_PACKAGE_DESCRIPTION
  "Block path text, explainable MD5 model checksums, expression and name helpers, colours, host array helpers, errors, versions, revision tags, case rules of block diagram names, grid values and feature switches, for C++17.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "px_utility maintainers <px_utility@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# The shared libraries' own dependencies come from dpkg-shlibdeps; the headers and the CMake
# package need Boost's headers and CMake files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libboost-dev (>= 1.74)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, pkg-config, cmake")
include(CPack)
