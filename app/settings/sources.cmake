target_sources(app PRIVATE settings/settings_screen.h)
