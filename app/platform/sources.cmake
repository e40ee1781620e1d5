target_sources(app_core PRIVATE
  platform/log.h platform/log.cpp
  platform/charset.h platform/charset.cpp
  platform/clock.h platform/clock.cpp
  platform/preferences.h platform/preferences.cpp
  platform/install_settings.h platform/install_settings.cpp
  platform/http.h platform/http.cpp
  platform/preference_keys.h
  platform/player_switches.h
  platform/address_scrambler.h platform/address_scrambler.cpp
  platform/web_address.h platform/web_address.cpp
  platform/address_rule.h platform/address_rule.cpp
  platform/network_interfaces.h platform/network_interfaces.cpp
  platform/http_request_guard.h platform/http_request_guard.cpp
  platform/keep_awake.h platform/keep_awake.cpp
  platform/desktop.h platform/desktop.cpp
  platform/snapshot_file.h platform/snapshot_file.cpp)
