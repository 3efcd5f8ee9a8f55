# Installation layout and the Debian package: `cmake --install build --prefix DIR` installs the
# programs, the desktop entry, icons, AppStream entry, manual pages and bash completion;
# `cmake --build build --target package` wraps the same tree into quillcraft_<version>_<arch>.deb.
include(GNUInstallDirs)

set(QUILLCRAFT_APP_ID "org.example.quillcraft")
set(QUILLCRAFT_MAINTAINER_ADDRESS "maintainers@${QUILLCRAFT_SITE_HOST}")
set(QC_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# Debian wants manual pages and changelogs compressed with gzip -9 and no time stamp (-n), so
# that the package comes out the same on every build.
function(qc_gzip_for_install source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source}
                     VERBATIM)
endfunction()

# Installs manual page PAGE (packaging/man/PAGE, e.g. quillcraft.1) compressed into its section.
function(qc_install_man_page page)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  set(compressed ${CMAKE_BINARY_DIR}/packaging/${page}.gz)
  qc_gzip_for_install(${QC_PACKAGING_DIR}/man/${page} ${compressed})
  add_custom_target(man_${page} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
set(QC_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillcraft)
configure_file(${QC_PACKAGING_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
qc_gzip_for_install(${CMAKE_BINARY_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${QC_PACKAGING_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${QC_DOC_DIR})

# The Debian package. Its dependencies are read from the programs' shared libraries
# (dpkg-shlibdeps); the fonts are only recommended, since any font that covers the text will do.
# No line of the long description may begin with a full stop (Debian reads that as a command).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillcraft)
set(CPACK_PACKAGE_VENDOR "The Quillcraft developers")
set(CPACK_PACKAGE_CONTACT "The Quillcraft developers <${QUILLCRAFT_MAINTAINER_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert text subtitles into VobSub subtitles for DVD video")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillcraft turns a text subtitle file (SubRip, or frame-based with one
{start}{end}text line per subtitle) into a VobSub pair, Converted.idx and
Converted.sub, for DVD-resolution video, PAL or NTSC. Each subtitle becomes a
small four-colour picture in the chosen font, size, outline and position; the
index gets palette lines that show the chosen colours correctly on a PC player,
on a DVD player, or on both.

It has a desktop window (quillcraft) and a command-line program
(quillcraft-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${QUILLCRAFT_SITE_HOST}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-liberation2, fonts-noto-core, fonts-noto-cjk | fonts-droid-fallback, xdg-utils, ffmpeg, mkvtoolnix")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
