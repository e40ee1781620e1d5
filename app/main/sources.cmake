target_sources(app_core PRIVATE)
target_sources(app PRIVATE
  main/entry.cpp
  main/application.h main/application.cpp
  main/app_context.h main/app_context.cpp
  main/screen.h main/screen.cpp
  main/navigator.h main/navigator.cpp
  main/dialog_host.h main/dialog_host.cpp
  main/pin_prompt.h main/pin_prompt.cpp
  main/app_dialogs.h main/app_dialogs.cpp
  main/stand_in_screen.h
  main/demo_source.h main/demo_source.cpp)
# --demo starts the local lab from the source tree (KORVALA_LAB_SCRIPT overrides it).
set_source_files_properties(main/demo_source.cpp PROPERTIES
  COMPILE_DEFINITIONS "KORVALA_LAB_SCRIPT=\"${CMAKE_SOURCE_DIR}/tools/lab/lab.py\"")

set_source_files_properties(main/Theme.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(app QML_FILES
  main/Theme.qml
  main/Icon.qml
  main/Main.qml
  main/DialogLayer.qml
  main/AppDialog.qml
  main/AppButton.qml
  main/ConfirmDialog.qml
  main/PinPromptDialog.qml
  main/PadKey.qml
  main/SnackBarHost.qml
  main/StandInView.qml)

# The Material Icons font travels inside the library.
set(korvala_icon_font /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
configure_file(${korvala_icon_font} ${CMAKE_CURRENT_BINARY_DIR}/fonts/MaterialIcons-Regular.ttf COPYONLY)
qt_add_resources(app "korvala_fonts"
  PREFIX /qt/qml/Korvala
  BASE ${CMAKE_CURRENT_BINARY_DIR}
  FILES ${CMAKE_CURRENT_BINARY_DIR}/fonts/MaterialIcons-Regular.ttf)
