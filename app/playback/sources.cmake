target_sources(app_core PRIVATE
  playback/watch_history.h playback/watch_history.cpp
  playback/favourites.h playback/favourites.cpp)
target_sources(app PRIVATE
  playback/multi_view_screen.h
  playback/fullscreen_player_screen.h)
