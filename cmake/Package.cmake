# cpack (from the build folder) makes a Debian package of what cmake --install
# puts under /usr. Its dependencies: the libraries the programs link, found by
# dpkg-shlibdeps, and the runtime files nothing links: the CJK font drawn
# texts use and Mesa's EGL and GL drivers.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME groundscreen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D big screen of a driving school's training ground")
set(CPACK_PACKAGE_DESCRIPTION "Shows the training ground's cars live in 3D from the school's device service,
with the sample school and its simulator (devicesim) for a demo.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ground Screen developers <groundscreen@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, libegl-mesa0, libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
include(CPack)
