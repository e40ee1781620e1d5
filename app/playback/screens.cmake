# Screens of this folder that are still stand-ins.
target_sources(app PRIVATE
  playback/multi_view_screen.h
  playback/fullscreen_player_screen.h)
