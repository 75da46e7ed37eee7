# What a desktop install holds beside the program, its icon and its desktop entry (installed in
# the top-level file), and the Debian package made of it all by `cpack -G DEB`.

install(FILES resources/io.github.pellisk.Pellisk.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# DM3 and DM4 files by their content, so that file managers offer the program for them; dpkg's
# trigger of shared-mime-info brings the database up to date.
install(FILES resources/pellisk-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME io.github.pellisk.Pellisk.xml)

# The manual page carries the version and names the kinds of picture that open, read from the
# program's own list so that a kind added there is named here too. Debian keeps manual pages
# compressed.
set(PELLISK_PICTURE_TYPES_FILE ${PROJECT_SOURCE_DIR}/src/picture/PictureTypes.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PELLISK_PICTURE_TYPES_FILE})
file(STRINGS ${PELLISK_PICTURE_TYPES_FILE} picture_type_lines REGEX "^ *PictureType{\"")
set(picture_types)
foreach(line IN LISTS picture_type_lines)
    string(REGEX REPLACE "^ *PictureType{\"([^\"]+)\".*" "\\1" type "${line}")
    list(APPEND picture_types "${type}")
endforeach()
list(POP_BACK picture_types last_picture_type)
list(JOIN picture_types ", " PELLISK_PICTURE_TYPES)
if(PELLISK_PICTURE_TYPES)
    string(APPEND PELLISK_PICTURE_TYPES " and ")
endif()
string(APPEND PELLISK_PICTURE_TYPES "${last_picture_type}")
configure_file(resources/pellisk.1.in ${CMAKE_CURRENT_BINARY_DIR}/pellisk.1 @ONLY)
set(PELLISK_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/pellisk.1)
find_program(GZIP_PROGRAM gzip)
if(UNIX AND GZIP_PROGRAM)
    add_custom_command(OUTPUT ${PELLISK_MAN_PAGE}.gz
                       COMMAND ${GZIP_PROGRAM} -9 -n -f -k ${PELLISK_MAN_PAGE}
                       DEPENDS ${PELLISK_MAN_PAGE}
                       COMMENT "Compressing the manual page")
    add_custom_target(pellisk_man_page DEPENDS ${PELLISK_MAN_PAGE}.gz)
    add_dependencies(pellisk pellisk_man_page)
    set(PELLISK_MAN_PAGE ${PELLISK_MAN_PAGE}.gz)
endif()
install(FILES ${PELLISK_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellisk)
set(CPACK_PACKAGE_VENDOR "The Pellisk developers")
set(CPACK_PACKAGE_CONTACT "The Pellisk developers <pellisk@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measure particle sizes on electron-microscope images")
set(CPACK_PACKAGE_DESCRIPTION
    "Open a micrograph, drag a ruler over its scale bar and state its true length,
then drag a line across each particle. Every particle gets a numbered marker
and a row in a live list; from ten particles on, a report gives count, largest,
smallest and mean size, a ten-group table and a histogram, exported as text
and as an image. Chinese or English interface.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/pellisk/pellisk")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Libraries come from dpkg-shlibdeps. What it cannot see is loaded at run time: the TIFF and
# WebP readers (Qt plugins), Qt's translations, and a font with Chinese glyphs, without which
# every Chinese caption is a row of boxes.
# Qt's own Chinese catalogue (platform/QtTranslations) comes with qt6-translations-l10n: without
# it, standard buttons and file dialogs stay English in Chinese mode.
# Find scale bar reads labels with Tesseract's English model, a data file it loads by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei, tesseract-ocr-eng")

# The report window makes a Reports folder beside the program whenever it may, which under
# /usr/bin means only when run as root. It is no file of the package, so dpkg would leave it.
set(PELLISK_INSTALLED_BINDIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
configure_file(resources/debian/postrm.in ${CMAKE_CURRENT_BINARY_DIR}/debian/postrm @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
