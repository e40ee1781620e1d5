target_sources(app_core PRIVATE
  profiles/profile_store.h profiles/profile_store.cpp
  profiles/qr_setup_pages.h profiles/qr_setup_pages.cpp
  profiles/qr_setup_submission.h profiles/qr_setup_submission.cpp)
target_sources(app PRIVATE
  profiles/startup_decider.h profiles/startup_decider.cpp
  profiles/profile_tiles.h profiles/profile_tiles.cpp
  profiles/welcome_screen.h profiles/welcome_screen.cpp
  profiles/personalization.h profiles/personalization.cpp
  profiles/qr_setup_service.h profiles/qr_setup_service.cpp
  profiles/qr_setup_screen.h profiles/qr_setup_screen.cpp
  profiles/qr_code_item.h profiles/qr_code_item.cpp
  profiles/account_screen.h profiles/account_screen.cpp
  profiles/profile_edit.h profiles/profile_edit.cpp)
qt_target_qml_sources(app QML_FILES
  profiles/StartupDeciderView.qml
  profiles/ProfileTile.qml
  profiles/WelcomeView.qml
  profiles/TvField.qml
  profiles/PersonalizationSheet.qml
  profiles/SingleStreamSheet.qml
  profiles/QrSetupView.qml
  profiles/QrStep.qml
  profiles/AccountView.qml
  profiles/ProfileCard.qml
  profiles/ProfileEditSheet.qml)
