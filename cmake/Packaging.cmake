# Debian package of the program, made by `cpack` (DEB generator) from the install rules.
# scripts/package configures a build for it: Release, prefix /usr, no tests, hardening flags.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillpress)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillpress developers")
set(CPACK_PACKAGE_CONTACT "Quillpress developers <quillpress@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make CD and DVD images from a folder with mkisofs")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

# A native package (no Debian revision): its changelog is share/doc/quillpress/changelog.gz.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary above it as the short one and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quillpress is a small desktop window for making ISO 9660 images of CDs
and DVDs. Pick a source folder (its size is shown), an output image file
and a volume label, add extra options for the image builder, tick long
Joliet names, ISO level 4 or UDF, and press Make ISO or Make Video-DVD.
.
The image is written by mkisofs from genisoimage, which runs inside a
held xterm window so that its output can be read before the window is
closed.")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xterm, genisoimage, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Reproducible builds: CPack takes the package's file times from SOURCE_DATE_EPOCH (the form
# resource's time is set where the resource is made, in app/).

include(CPack)
