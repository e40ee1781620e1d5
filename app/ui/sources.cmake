target_sources(app PRIVATE
  ui/app_context.h ui/app_context.cpp
  ui/dialog_state.h
  ui/file_pick.h
  ui/routes.h
  ui/screen.h ui/screen.cpp
  ui/navigator.h ui/navigator.cpp
  ui/dialog_host.h ui/dialog_host.cpp
  ui/pin_prompt.h ui/pin_prompt.cpp
  ui/app_dialogs.h ui/app_dialogs.cpp
  ui/key_navigation.h ui/key_navigation.cpp
  ui/list_keys.h ui/list_keys.cpp
  ui/tv_input.h ui/tv_input.cpp
  ui/player.h ui/player.cpp
  ui/now_next.h ui/now_next.cpp
  ui/download_list.h ui/download_list.cpp)

set_source_files_properties(ui/Theme.qml ui/PlayTime.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(app QML_FILES
  ui/Theme.qml
  ui/PlayTime.qml
  ui/Icon.qml
  ui/AppLogo.qml
  ui/AppDialog.qml
  ui/AppButton.qml
  ui/ConfirmDialog.qml
  ui/FilePickDialog.qml
  ui/PinPromptDialog.qml
  ui/PadKey.qml
  ui/AppBar.qml
  ui/TvScrollableFocus.qml
  ui/CircleIconButton.qml
  ui/TvBackButton.qml
  ui/TvAppBarIconButton.qml
  ui/AccountIconButton.qml
  ui/TabChip.qml
  ui/ClockText.qml
  ui/TvInputOverlay.qml
  ui/DownloadChip.qml
  ui/EditorField.qml
  ui/CatchupMark.qml)

# The Material Icons font travels inside the library.
set(korvala_icon_font /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
configure_file(${korvala_icon_font} ${CMAKE_CURRENT_BINARY_DIR}/fonts/MaterialIcons-Regular.ttf COPYONLY)
qt_add_resources(app "korvala_fonts"
  PREFIX /qt/qml/Korvala
  BASE ${CMAKE_CURRENT_BINARY_DIR}
  FILES ${CMAKE_CURRENT_BINARY_DIR}/fonts/MaterialIcons-Regular.ttf)
