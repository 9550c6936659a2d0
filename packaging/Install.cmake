# What `cmake --install` puts in place and `cpack -G DEB` packs: the program, the tray application
# it starts and the session bus module it loads, its desktop entry and icon, the D-Bus service file
# that starts it when something calls it, an autostart entry for users who want it at login, and
# the copyright file that names its licence (MIT, as LICENSE).
install(TARGETS quillet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quillet-tray RUNTIME DESTINATION ${QUILLET_TRAY_DIR})
install(TARGETS quillet-bus LIBRARY DESTINATION ${QUILLET_TRAY_DIR})
install(FILES packaging/app.quillet.Quillet.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/app.quillet.Quillet.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/autostart/app.quillet.Quillet.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/quillet/autostart)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillet)

# The service file names the program by its full path, which is known only when installing
# (`cmake --install --prefix` and CPack choose the prefix then). It is written straight to its place,
# so that installs into several prefixes at once do not share a file.
install(CODE "
    set(QUILLET_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(service \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/services/app.quillet.Quillet.service\")
    message(STATUS \"Installing: \${service}\")
    configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/packaging/app.quillet.Quillet.service.in\"
        \"\${service}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${service}\")")

set(QUILLET_PACKAGE_MAINTAINER "Quillet <packages@quillet.app>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VENDOR Quillet)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Polish the text selected in any application with a language model")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUILLET_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quillet.app/)
# The libraries the program links come from dpkg-shlibdeps; Qt loads these at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# qt6-wayland is Qt's Wayland platform, which Quillet uses in a Wayland session.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-wayland, qml6-module-qtquick, \
qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript")
# The desktop portal binds Quillet's shortcuts where a Wayland desktop offers that (KDE); without
# it the desktop's own key bindings run Quillet's commands.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-desktop-portal")
include(CPack)
