target_sources(app_core PRIVATE
  catalogue/channel_entry.h catalogue/channel_entry.cpp
  catalogue/entry_storage.h catalogue/entry_storage.cpp
  catalogue/text_clean.h catalogue/text_clean.cpp
  catalogue/utf8_text.h catalogue/utf8_text.cpp
  catalogue/m3u_parser.h catalogue/m3u_parser.cpp)
