target_sources(app_core PRIVATE
  platform/log.h platform/log.cpp
  platform/clock.h
  platform/preferences.h platform/preferences.cpp
  platform/install_settings.h platform/install_settings.cpp
  platform/http.h platform/http.cpp)
