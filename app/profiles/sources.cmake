target_sources(app_core PRIVATE
  profiles/profile_store.h profiles/profile_store.cpp)
target_sources(app PRIVATE
  profiles/startup_decider.h profiles/startup_decider.cpp
  profiles/welcome_screen.h)
qt_target_qml_sources(app QML_FILES
  profiles/StartupDeciderView.qml
  profiles/ProfileTile.qml)
