# Installed layout (prefix /usr for the package):
#   bin/groundscreen, bin/devicesim, bin/groundscreen-kiosk
#   share/groundscreen/assets            the packaged folder (found beside bin/ without options)
#   share/groundscreen/school            the sample school: school.json and its built packages
#   share/groundscreen/scenarios         the simulator's scenarios
#   share/groundscreen/devicesim/certs   the simulator's loopback test certificates
#   share/groundscreen/settings.example.json   every setting, commented (groundscreen --print-settings)
#   share/groundscreen/kiosk/groundscreen.desktop   autostart entry for a kiosk session
#   lib/systemd/user/groundscreen.service           the same as a systemd user unit
include(GNUInstallDirs)
set(GS_INSTALL_SHARE ${CMAKE_INSTALL_DATADIR}/groundscreen)

install(TARGETS groundscreen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET devicesim_app)
  install(TARGETS devicesim_app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(certs ${CMAKE_BINARY_DIR}/devicesim/certs)
  install(FILES ${certs}/ca.pem ${certs}/server.pem ${certs}/server.key
          DESTINATION ${GS_INSTALL_SHARE}/devicesim/certs)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/devicesim/scenarios/ DESTINATION ${GS_INSTALL_SHARE}/scenarios)
endif()

# The packaged folder: the source assets without the build's own files and the
# sample school's sources (packed into school/packages below).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${GS_INSTALL_SHARE}/assets
        PATTERN CMakeLists.txt EXCLUDE
        PATTERN school EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/assets/school/school.json DESTINATION ${GS_INSTALL_SHARE}/school)
install(DIRECTORY ${GS_SCHOOL_PACKAGES}/ DESTINATION ${GS_INSTALL_SHARE}/school/packages)

# Every setting with its default, as the program prints it.
set(GS_SETTINGS_EXAMPLE ${CMAKE_BINARY_DIR}/settings.example.json)
add_custom_command(OUTPUT ${GS_SETTINGS_EXAMPLE}
  COMMAND groundscreen --print-settings > ${GS_SETTINGS_EXAMPLE}
  DEPENDS groundscreen
  COMMENT "Writing the example settings file")
add_custom_target(gs_settings_example ALL DEPENDS ${GS_SETTINGS_EXAMPLE})
install(FILES ${GS_SETTINGS_EXAMPLE} DESTINATION ${GS_INSTALL_SHARE})

# Kiosk start: one script, started by a systemd user unit or an autostart entry.
set(GS_KIOSK_BIN ${CMAKE_INSTALL_FULL_BINDIR})
configure_file(${CMAKE_SOURCE_DIR}/packaging/groundscreen-kiosk.in ${CMAKE_BINARY_DIR}/packaging/groundscreen-kiosk @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/groundscreen.service.in ${CMAKE_BINARY_DIR}/packaging/groundscreen.service @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/groundscreen.desktop.in ${CMAKE_BINARY_DIR}/packaging/groundscreen.desktop @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/groundscreen-kiosk DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/groundscreen.service DESTINATION lib/systemd/user)
install(FILES ${CMAKE_BINARY_DIR}/packaging/groundscreen.desktop DESTINATION ${GS_INSTALL_SHARE}/kiosk)
