target_sources(app PRIVATE playback/fullscreen_player_screen.h)
