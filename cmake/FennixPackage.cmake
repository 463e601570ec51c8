# The installed package: `cmake --install BUILD --prefix PREFIX` puts the
# libraries and the program's modules in PREFIX/lib/fennix, the programs in
# PREFIX/bin, the headers of the faces in PREFIX/include/fennix, this package's files in
# PREFIX/lib/cmake/Fennix and a pkg-config file for the engine part in
# PREFIX/lib/pkgconfig, and nothing outside PREFIX. A headless host
#   find_package(Fennix REQUIRED COMPONENTS Engine)
#   target_link_libraries(host PRIVATE Fennix::Engine)
# builds without the toolkit's development files (examples/headless); a wx
# host links Fennix::Host (examples/embed). The tests
# install.ExampleBuildsAgainstThePackage and
# install.HeadlessHostBuildsWithoutTheToolkit build both against a fresh install
# (install.PackageInstallsIntoItsPrefixAlone makes it, once for all of them),
# and install.EveryPublicMemberLinksAgainstThePackage a program that calls every
# public member of the installed classes.
include(CMakePackageConfigHelpers)
set(FENNIX_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Fennix)
install(EXPORT FennixEngineTargets NAMESPACE Fennix:: DESTINATION ${FENNIX_PACKAGE_DIR})
install(EXPORT FennixTargets NAMESPACE Fennix:: DESTINATION ${FENNIX_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/FennixConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/FennixConfig.cmake
                              INSTALL_DESTINATION ${FENNIX_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/FennixConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/FennixConfig.cmake ${CMAKE_BINARY_DIR}/package/FennixConfigVersion.cmake
        DESTINATION ${FENNIX_PACKAGE_DIR})

# The pkg-config file finds the prefix from where it lies, so that it stays
# right for whatever --prefix the install is given.
set(FENNIX_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH FENNIX_PC_TO_PREFIX /prefix/${FENNIX_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" FENNIX_PC_TO_PREFIX "${FENNIX_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/fennix-engine.pc.in ${CMAKE_BINARY_DIR}/package/fennix-engine.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/fennix-engine.pc DESTINATION ${FENNIX_PC_DIR})
