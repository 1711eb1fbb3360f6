# The installed layout and the Debian package (`cpack -G DEB`, scripts/package.sh). The programs a user runs
# go to bin/; the launcher's helper programs to libexec/widget-host/, out of PATH (the launcher looks for
# them beside itself, then there: host_programs/command_routes.h); the bundle to share/widget-host/resources,
# where the programs look when there is none beside them (platform/ui/bundle.cpp). The bundle is installed
# from the source tree: the build folder's `resources` is a link into it.
include(GNUInstallDirs)
set(COMPANION_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/widget-host)
set(COMPANION_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/widget-host)

install(TARGETS widget-host push-media-service app-defaults RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS widget-host-timeline widget-host-draw widget-host-serve widget-host-apns RUNTIME DESTINATION ${COMPANION_HELPER_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/widget-host/resources)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/widget-host@.service ${PROJECT_SOURCE_DIR}/packaging/haproxy.cfg
        DESTINATION ${COMPANION_DOC_DIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${COMPANION_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/widget-host.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME widget-host)
# Manual pages written from each program's --help at package time (scripts/package.sh runs help2man into
# this folder before cpack); none when the folder is empty.
set(COMPANION_MAN_DIR ${PROJECT_BINARY_DIR}/man CACHE PATH "Manual pages to install (written by scripts/package.sh)")
install(DIRECTORY ${COMPANION_MAN_DIR}/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL FILES_MATCHING PATTERN "*.1.gz")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME widget-host)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "widget-host maintainers <widget-host@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Home-screen streak widget and lesson Live Activity, drawn headless")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link, from the binaries; what they open at run time or read as files by hand:
# libcurl (covers and media), libssl (https), the tz database, and the faces the bundle names and the
# pinned fallback chain draws with (resources/Fonts/substitutions.json, platform/drawing/fallback_font_files.cpp).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4, libssl3, tzdata, fonts-inter, fonts-roboto-slab, fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
set(CPACK_STRIP_FILES ON)
include(CPack)
