# Screens of this folder that are still stand-ins.
target_sources(app PRIVATE
  browse/main_content_screen.h
  browse/global_search_screen.h)
