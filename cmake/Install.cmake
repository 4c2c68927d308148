# Installing kelmori under a prefix: the four programs in lib/kelmori (kelmori
# also as bin/kelmori), the shipped program-folder files as the defaults in
# share/kelmori (each user's program folder, $XDG_DATA_HOME/kelmori, is made
# from them at first start; "install.dat" is the user's own and not shipped),
# and the desktop entry. `cpack -G DEB` makes a Debian package of the same.
set(KELMORI_INSTALL_PROGRAMS lib/kelmori)
set(KELMORI_INSTALL_DEFAULTS share/kelmori)

install(TARGETS kelmori Zantor update klinstall RUNTIME DESTINATION ${KELMORI_INSTALL_PROGRAMS})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${KELMORI_INSTALL_DEFAULTS} USE_SOURCE_PERMISSIONS
        PATTERN install.dat EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kelmori.desktop DESTINATION share/applications)
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  file(CREATE_LINK ../${KELMORI_INSTALL_PROGRAMS}/kelmori \"\${bindir}/kelmori\" SYMBOLIC)
")

set(CPACK_PACKAGE_NAME kelmori)
set(CPACK_PACKAGE_VENDOR "kelmori")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Voice-command desktop assistant with an animated character")
set(CPACK_PACKAGE_CONTACT "kelmori developers <kelmori@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link are found by dpkg-shlibdeps; these are the
# packages kelmori uses at run time without linking them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "espeak-ng-data, pocketsphinx-en-us, qt6-qpa-plugins, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio-utils, hardinfo")
include(CPack)
