# Installing kelmori under a prefix: the four programs and the speech model
# checker kelmori-modelcheck in lib/kelmori (kelmori also as bin/kelmori), the shipped program-folder files as the defaults in
# share/kelmori (each user's program folder, $XDG_DATA_HOME/kelmori, is made
# from them at first start; "install.dat" is the user's own and not shipped),
# the desktop entry and the icons. `cpack -G DEB` makes a Debian package of the same.
set(KELMORI_INSTALL_PROGRAMS lib/kelmori)
set(KELMORI_INSTALL_DEFAULTS share/kelmori)

install(TARGETS kelmori Zantor update klinstall kelmori-modelcheck RUNTIME DESTINATION ${KELMORI_INSTALL_PROGRAMS})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${KELMORI_INSTALL_DEFAULTS} USE_SOURCE_PERMISSIONS
        PATTERN install.dat EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kelmori.desktop DESTINATION share/applications)
# kelmori's own icon and its cartoon scripts' icon, in the hicolor theme.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/kelmori.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/kelmori-zantora-script.svg
        DESTINATION share/icons/hicolor/scalable/mimetypes)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/icons/hicolor/ DESTINATION share/icons/hicolor)
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  file(CREATE_LINK ../${KELMORI_INSTALL_PROGRAMS}/kelmori \"\${bindir}/kelmori\" SYMBOLIC)
")

# The package's maintainer, "Name <address>": -DKELMORI_MAINTAINER=..., or
# the Debian packaging tools' own DEBFULLNAME and DEBEMAIL when they are set.
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(kelmori_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(kelmori_default_maintainer "kelmori developers <developers@kelmori.org>")
endif()
set(KELMORI_MAINTAINER "${kelmori_default_maintainer}" CACHE STRING "The Debian package's maintainer: Name <address>")

# The manual pages, the changelog and the copyright notice, compressed as
# Debian wants them (gzip -9n: no name, no time stamp).
set(kelmori_doc_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${kelmori_doc_dir}/changelog COPYONLY)
set(kelmori_gz_outputs)
foreach(page kelmori Zantor update klinstall)
  list(APPEND kelmori_gz_sources ${CMAKE_SOURCE_DIR}/packaging/man/${page}.1)
  list(APPEND kelmori_gz_outputs ${kelmori_doc_dir}/${page}.1.gz)
endforeach()
list(APPEND kelmori_gz_sources ${kelmori_doc_dir}/changelog)
list(APPEND kelmori_gz_outputs ${kelmori_doc_dir}/changelog.gz)
foreach(src out IN ZIP_LISTS kelmori_gz_sources kelmori_gz_outputs)
  add_custom_command(OUTPUT ${out} COMMAND gzip -9n -c ${src} > ${out} DEPENDS ${src} VERBATIM)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${kelmori_gz_outputs})
foreach(page kelmori Zantor update klinstall)
  install(FILES ${kelmori_doc_dir}/${page}.1.gz DESTINATION share/man/man1)
endforeach()
install(FILES ${kelmori_doc_dir}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/kelmori)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kelmori.metainfo.xml DESTINATION share/metainfo
        RENAME org.kelmori.kelmori.metainfo.xml)

set(CPACK_PACKAGE_NAME kelmori)
set(CPACK_PACKAGE_VENDOR "kelmori")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Voice-command desktop assistant with an animated character")
# The extended description (the summary above is its first line).
set(CPACK_PACKAGE_DESCRIPTION "An animated character (Peedy the parrot, Merlin the wizard or the Genie)
stands on the X11 desktop, listens through pocketsphinx for the phrases you
registered and carries them out, answering in espeak-ng speech: it starts
programs and documents, opens web sites, types keystrokes into the active
window, runs macros, takes dictation and plays cartoon scripts (Zantor).")
set(CPACK_PACKAGE_CONTACT "${KELMORI_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELMORI_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Stripped programs (no debug symbols package).
set(CPACK_STRIP_FILES ON)
# The libraries the programs link are found by dpkg-shlibdeps; these are the
# packages kelmori uses at run time without linking them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "espeak-ng-data, pocketsphinx-en-us, qt6-qpa-plugins, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio-utils, hardinfo")
include(CPack)
