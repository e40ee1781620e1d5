target_sources(app_core PRIVATE
  playback/watch_history.h playback/watch_history.cpp
  playback/favourites.h playback/favourites.cpp)
target_sources(app PRIVATE
  playback/stream_session.h playback/stream_session.cpp
  playback/mpv_player.h playback/mpv_player.cpp
  playback/video_view.h playback/video_view.cpp
  playback/multi_view_screen.h playback/multi_view_screen.cpp
  playback/channel_picker.h playback/channel_picker.cpp
  playback/fullscreen_player_screen.h playback/fullscreen_player_screen.cpp
  playback/player_input.cpp playback/player_playback.cpp playback/player_overlay.cpp
  playback/player_numbers.cpp playback/player_catchup.cpp
  playback/player_models.h playback/player_models.cpp
  playback/player_menus.h playback/player_menus.cpp
  playback/channel_number_entry.h playback/channel_number_entry.cpp)
qt_target_qml_sources(app QML_FILES
  playback/FullscreenPlayerView.qml
  playback/PlayerControls.qml
  playback/DesktopControlBar.qml
  playback/PlayerOverlay.qml
  playback/PlayerOverlayButton.qml
  playback/PlayerSidePanels.qml
  playback/PlayerMenu.qml
  playback/QuickActionsDialog.qml
  playback/MultiViewView.qml
  playback/MultiViewSlotView.qml
  playback/MultiViewDivider.qml
  playback/ChannelPickerDialog.qml)
