# cmake -DPROGRAM=<groundscreen> -DPAGE=<docs/settings.md> -P CheckSettingsPage.cmake
# Fails while the settings page differs from what the program's table prints.
execute_process(COMMAND ${PROGRAM} --print-settings --markdown
  OUTPUT_VARIABLE printed RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --print-settings --markdown exited with ${code}")
endif()
file(READ ${PAGE} page)
if(NOT page STREQUAL printed)
  message(FATAL_ERROR "${PAGE} is out of date: regenerate it with\n"
    "  cmake --build <build> --target settings_page\n"
    "(or: groundscreen --print-settings --markdown > docs/settings.md)")
endif()
