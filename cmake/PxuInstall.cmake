# Install rules: the libraries, every public header (generated ones included), the CMake package
# (px_utility::px_utility, px_utility::korva_host, px_utility::model), a pkg-config file, the licence and the
# release notes; then the API reference target and the Debian package.
include(CMakePackageConfigHelpers)

install(TARGETS korva_host px_utility px_utility_model EXPORT px_utilityTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korva
  FILES_MATCHING PATTERN "*.hpp" PATTERN "*.def" PATTERN "*_internal.hpp" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/px_utility/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/px_utility
  FILES_MATCHING PATTERN "*.hpp" PATTERN "*.def" PATTERN "*_internal.hpp" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/model/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.hpp")
install(DIRECTORY ${PXU_GENERATED_INCLUDE_DIR}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(PXU_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/px_utility)
install(EXPORT px_utilityTargets NAMESPACE px_utility:: DESTINATION ${PXU_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/px_utilityConfig.cmake.in
  ${PROJECT_BINARY_DIR}/px_utilityConfig.cmake INSTALL_DESTINATION ${PXU_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/px_utilityConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/px_utilityConfig.cmake
  ${PROJECT_BINARY_DIR}/px_utilityConfigVersion.cmake DESTINATION ${PXU_CMAKE_DIR})

set(PXU_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH PXU_PC_TO_PREFIX /${PXU_PC_DIR} /)
string(REGEX REPLACE "/$" "" PXU_PC_TO_PREFIX "${PXU_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/px_utility.pc.in ${PROJECT_BINARY_DIR}/px_utility.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/px_utility.pc DESTINATION ${PXU_PC_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${PROJECT_SOURCE_DIR}/cmake/PxuDocs.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/PxuPackage.cmake)
