# What `cmake --install` puts where, and the Debian package CPack makes of it (scripts/package).
# The program decides at run time whether it is installed by comparing its own folder with
# CMAKE_INSTALL_FULL_BINDIR (src/CMakeLists.txt), so the package is laid out under the same prefix.

set(TARVEL_PACKAGE_MAINTAINER "Tarvel maintainers <maintainers@tarvel.example>"
    CACHE STRING "Name and address in the package's Maintainer field")
set(linux ${PROJECT_SOURCE_DIR}/resources/linux)
set(gen ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS tarvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Read-only files the installed program opens where they lie.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/help DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvel)
install(FILES ${linux}/tarvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${linux}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

configure_file(${linux}/tarvel.metainfo.xml ${gen}/tarvel.metainfo.xml @ONLY)
install(FILES ${gen}/tarvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man page and changelog go compressed, reproducibly (no name or time in the gzip header).
configure_file(${linux}/tarvel.1 ${gen}/tarvel.1 @ONLY)
configure_file(${linux}/changelog ${gen}/changelog @ONLY)
add_custom_command(OUTPUT ${gen}/tarvel.1.gz ${gen}/changelog.gz
                   COMMAND gzip -9nf -k ${gen}/tarvel.1 ${gen}/changelog
                   DEPENDS ${gen}/tarvel.1 ${gen}/changelog
                   COMMENT "Compressing the man page and changelog")
add_custom_target(tarvel_docs ALL DEPENDS ${gen}/tarvel.1.gz ${gen}/changelog.gz)
install(FILES ${gen}/tarvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${gen}/changelog.gz ${linux}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarvel maintainers")
set(CPACK_PACKAGE_CONTACT "${TARVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bath and sauna centre management (Chinese user interface)")
# The extended description as Debian wants it: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "The cashier opens a bill on a guest's hand card, orders services and goods"
       "with the attendant who served them, and settles at checkout; the back office"
       "runs members and stored-value cards, the catalogue and stock, attendants and"
       "commission, operators and permissions, backups, queries, reports, printing"
       "and SMS. The data lives in an encrypted embedded database, or on a PostgreSQL"
       "server shared by several workstations. The user interface is in Chinese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Libraries the executable links come from dpkg-shlibdeps. It cannot see what is opened by name at
# run time: the font the windows ask for and Qt's Chinese texts of its standard dialogs. The X11
# platform plugin ships in libqt6gui6, which the executable links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n")
# The help page and exported workbooks are opened with the desktop's own programs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# Backups of a server database run pg_dump and pg_restore.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql-client")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
include(CPack)
