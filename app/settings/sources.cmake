target_sources(app_core PRIVATE
  settings/translations_table.h settings/translations_table.cpp
  settings/localisation.h settings/localisation.cpp)
target_sources(app PRIVATE
  settings/key_navigation.h settings/key_navigation.cpp
  settings/tv_input.h settings/tv_input.cpp)
qt_target_qml_sources(app QML_FILES
  settings/TvScrollableFocus.qml
  settings/CircleIconButton.qml
  settings/TvBackButton.qml
  settings/TvAppBarIconButton.qml
  settings/AccountIconButton.qml
  settings/TabChip.qml
  settings/ClockText.qml
  settings/TvInputOverlay.qml)
