# cpack -G DEB: a Debian package of what cmake --install puts in place.
# Library dependencies are read from the programs (dpkg-shlibdeps); the Qt
# plugins they load at run time are named here.

# cpack (and make install) take what the build made instead of building every
# target, the tests included, first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ORLENTA_PACKAGE_CONTACT "Quendra <info@quendra.example>" CACHE STRING
    "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orlenta-bildverbesserer)
set(CPACK_PACKAGE_VENDOR Quendra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ORLENTA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Graustufenbilder von Rohdatenkameras reparieren")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Orlenta Bilder Verbesserer öffnet ein Bild, entfernt Pixelfehler, ergänzt\n"
    "fehlende Pixel, entfernt Masken dunkler Stellen, repariert Zeilenfehler,\n"
    "füllt dunkle Zeilenenden, streckt die Helligkeit, färbt dunkle Graustufen\n"
    "ein und speichert das Ergebnis. Deutsche Oberfläche und Hilfeseiten; dazu\n"
    "das Befehlszeilenprogramm orlenta-cli für dieselben Reparaturen an\n"
    "Bilddateien.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin, and help pages, the web site and mail
# reach the desktop's programs through xdg-open; the German standard buttons
# come from Qt's translations.
# cfitsio is opened at run time, so no library reference names it:
# libcfitsio.so.10 is Debian's libcfitsio10.
string(REGEX REPLACE "^(lib.*)\\.so\\.([0-9]+)$" "\\1\\2" cfitsio_package "${ORLENTA_CFITSIO_SONAME}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils, ${cfitsio_package}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(ORLENTA_WEBSITE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORLENTA_WEBSITE}")
endif()

include(CPack)
