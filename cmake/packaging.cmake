# Debian packages through CPack:  cpack --config build/release/CPackConfig.cmake
# One package per install component: "chipquill" (the program, its desktop integration and
# udev rule, the command line) and, when umockdev is there, "chipquill-virtual" (the launcher
# that runs either against virtual adapters).

set(CHIPQUILL_MAINTAINER "Chipquill developers <developers@chipquill.org>"
  CACHE STRING "Maintainer named in the Debian package")
set(CHIPQUILL_DEB_RELEASE 1)
set(CHIPQUILL_DEB_VERSION ${PROJECT_VERSION}-${CHIPQUILL_DEB_RELEASE})
set(CHIPQUILL_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 00:00:00 +0000")

# Debian wants the package's documentation in its doc folder, compressed without time stamps.
set(CHIPQUILL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/chipquill)
configure_file(resources/linux/changelog.Debian.in changelog.Debian @ONLY)
set(CHIPQUILL_GZ_FILES)
foreach(pair "${PROJECT_BINARY_DIR}/changelog.Debian|changelog.Debian.gz"
             "${PROJECT_SOURCE_DIR}/resources/linux/chipquill.1|chipquill.1.gz"
             "${PROJECT_SOURCE_DIR}/resources/linux/chipquill-cli.1|chipquill-cli.1.gz"
             "${PROJECT_SOURCE_DIR}/resources/linux/chipquill-virtual.1|chipquill-virtual.1.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 in)
  list(GET pair 1 out)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${out}
    COMMAND gzip -9 -n -c ${in} > ${PROJECT_BINARY_DIR}/${out}
    DEPENDS ${in} VERBATIM)
  list(APPEND CHIPQUILL_GZ_FILES ${PROJECT_BINARY_DIR}/${out})
endforeach()
add_custom_target(chipquill_package_docs ALL DEPENDS ${CHIPQUILL_GZ_FILES})
install(FILES resources/linux/copyright ${PROJECT_BINARY_DIR}/changelog.Debian.gz
  DESTINATION ${CHIPQUILL_DOC_DIR} COMPONENT chipquill)
install(FILES ${PROJECT_BINARY_DIR}/chipquill.1.gz ${PROJECT_BINARY_DIR}/chipquill-cli.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT chipquill)

set(CHIPQUILL_PACKAGES chipquill)
if(TARGET chipquill-virtual)
  list(APPEND CHIPQUILL_PACKAGES chipquill-virtual)
  install(TARGETS chipquill-virtual RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT chipquill-virtual)
  install(FILES resources/linux/copyright ${PROJECT_BINARY_DIR}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/chipquill-virtual COMPONENT chipquill-virtual)
  install(FILES ${PROJECT_BINARY_DIR}/chipquill-virtual.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT chipquill-virtual)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chipquill)
set(CPACK_PACKAGE_VENDOR "Chipquill developers")
set(CPACK_PACKAGE_CONTACT "${CHIPQUILL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${CHIPQUILL_PACKAGES})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CHIPQUILL_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CHIPQUILL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_CHIPQUILL_PACKAGE_NAME chipquill)
set(CPACK_DEBIAN_CHIPQUILL_PACKAGE_SECTION electronics)
# Qt's own translations: the German window's standard buttons and dialogs. libcrypto (in
# libssl3) makes SHA-256 and MD5 fast; it is opened at run time, so shlibdeps cannot see it,
# and without it Qt's slower code computes the same values.
set(CPACK_DEBIAN_CHIPQUILL_PACKAGE_RECOMMENDS "qttranslations5-l10n, libssl3 | libssl3t64")
set(CPACK_DEBIAN_CHIPQUILL_DESCRIPTION
"read, edit and write 24Cxx EEPROMs and SPI flash through a CH341A adapter
Chipquill reads, shows, edits and writes 24Cxx I2C serial EEPROMs (24c01 to
24c1024, and by part number up to 2 Mbit) and 25-series SPI NOR flash through
a CH341A USB programmer, driven from user space with libusb-1.0. It reads the
chip into a hex editor (overwrite or insert mode, undo and redo, find and
replace in hex or UTF-8), writes the image back (page by page for an EEPROM,
erasing and programming only what differs on a flash), opens and saves raw,
Intel HEX and S-record images and exports readable hex dumps. chipquill-cli
does the same from the command line.
.
The package installs a udev rule that gives the logged-in user access to the
adapter (USB id 1a86:5512) without root.")

set(CPACK_DEBIAN_CHIPQUILL-VIRTUAL_PACKAGE_NAME chipquill-virtual)
set(CPACK_DEBIAN_CHIPQUILL-VIRTUAL_PACKAGE_SECTION devel)
# The launcher starts programs with umockdev's preload library, which it does not link:
# shlibdeps cannot see that dependency.
set(CPACK_DEBIAN_CHIPQUILL-VIRTUAL_PACKAGE_DEPENDS umockdev)
set(CPACK_DEBIAN_CHIPQUILL-VIRTUAL_DESCRIPTION
"run Chipquill against virtual CH341A adapters
chipquill-virtual starts Chipquill, chipquill-cli or any other program against
one or more virtual CH341A USB adapters (1a86:5512), each holding a 24Cxx
EEPROM or a 25-series SPI flash, filled from an image or erased. The program's
own libusb code runs unchanged: umockdev's preload library redirects its USB
device nodes to a test bed whose requests the launcher answers.
.
It is a way to try Chipquill, or a script built on chipquill-cli, without
hardware.")

include(CPack)
