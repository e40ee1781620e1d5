target_sources(app_core PRIVATE
  playback/watch_history.h playback/watch_history.cpp)
