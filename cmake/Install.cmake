# What `cmake --install` puts where (the desktop files are in data/), and
# the Debian package CPack makes of it. The client finds its web extension
# and its data relative to its own folder, so any prefix works.
include(GNUInstallDirs)
if(TARGET balvek)
  install(TARGETS balvek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The program looks for its web extension in ../lib/balvek-webext beside
# its own folder: the same place in the build tree and under any prefix.
if(TARGET balvek-webext)
  install(TARGETS balvek-webext LIBRARY DESTINATION lib/balvek-webext)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME balvek)
set(CPACK_PACKAGE_VENDOR "The BALVEK team")
set(CPACK_PACKAGE_CONTACT "The BALVEK team <team@${BALVEK_SERVICE_HOST}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Online Japanese mahjong client with a game record analyzer")
set(CPACK_PACKAGE_DESCRIPTION
    "A window around the service's lobby page, with a toolbar, a notification-area icon for the game's notices, and an analyzer that replays your game records for the analysis page's statistics.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Depends from the libraries the programs link, as Debian's own packages do.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The statistics page draws its charts with the system's Chart.js.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libjs-chart.js")
# The window's labels and the client's own texts in Japanese need a Japanese
# font; none of the libraries above brings one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-ipafont-gothic")
set(CPACK_STRIP_FILES ON)
include(CPack)
