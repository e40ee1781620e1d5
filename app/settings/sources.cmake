# The backup is window-free: the tests and tools read and write it without the interface.
target_sources(app_core PRIVATE
  settings/backup.h settings/backup.cpp)
target_sources(app PRIVATE
  settings/settings_screen.h settings/settings_screen.cpp
  settings/backup_question.h
  settings/player_settings_screen.h settings/player_settings_screen.cpp
  settings/language_screen.h settings/language_screen.cpp
  settings/epg_settings_screen.h settings/epg_settings_screen.cpp
  settings/epg_guide_screen.h settings/epg_guide_screen.cpp)
qt_target_qml_sources(app QML_FILES
  settings/SettingsView.qml
  settings/SettingTile.qml
  settings/BackupQuestionDialog.qml
  settings/PlayerSettingsView.qml
  settings/LanguageView.qml
  settings/EpgSettingsView.qml
  settings/EpgGuideView.qml)
