korvala_test(tst_channel_entry SOURCES catalogue/tst_channel_entry.cpp LABELS catalogue)
korvala_test(tst_m3u_parser SOURCES catalogue/tst_m3u_parser.cpp LABELS catalogue)
target_link_libraries(tst_m3u_parser PRIVATE Qt6::Concurrent)
korvala_test(tst_playlist_charset SOURCES catalogue/tst_playlist_charset.cpp LABELS catalogue)
korvala_test(tst_request_headers SOURCES catalogue/tst_request_headers.cpp LABELS catalogue)
# Archive attributes of a playlist and the addresses of past programmes.
korvala_test(tst_catchup SOURCES catalogue/tst_catchup.cpp LABELS catalogue)

# Runs the built korvala-tool on a fixture, so the tool must exist first.
korvala_test(tst_m3u_tool SOURCES catalogue/tst_m3u_tool.cpp LABELS catalogue tool)
add_dependencies(tst_m3u_tool korvala-tool)
# Playlist and Xtream Codes loading against the lab's servers.
korvala_test(tst_playlist_loader SOURCES catalogue/tst_playlist_loader.cpp catalogue/loader_env.h
  LABELS catalogue lab)
korvala_test(tst_xtream_client SOURCES catalogue/tst_xtream_client.cpp catalogue/loader_env.h
  LABELS catalogue lab)
korvala_test(tst_load_tool SOURCES catalogue/tst_load_tool.cpp LABELS catalogue lab tool)
add_dependencies(tst_load_tool korvala-tool)
set_tests_properties(tst_playlist_loader tst_xtream_client tst_load_tool PROPERTIES FIXTURES_REQUIRED korvala_lab)
korvala_test(tst_series_grouping SOURCES catalogue/tst_series_grouping.cpp LABELS catalogue)
target_link_libraries(tst_series_grouping PRIVATE Qt6::Concurrent)
# Hidden and ordered categories and channels across refreshes; the stored form.
korvala_test(tst_channel_organisation SOURCES catalogue/tst_channel_organisation.cpp LABELS catalogue)
korvala_test(tst_channel_numbers SOURCES catalogue/tst_channel_numbers.cpp LABELS catalogue)
# The grouping as korvala-tool prints it, on the lab's small playlist.
korvala_test(tst_group_tool SOURCES catalogue/tst_group_tool.cpp LABELS catalogue lab tool)
add_dependencies(tst_group_tool korvala-tool)
set_tests_properties(tst_group_tool PROPERTIES FIXTURES_REQUIRED korvala_lab)
# Snapshots of a catalogue and a guide: round trips and every damaged file.
korvala_test(tst_catalogue_snapshot SOURCES catalogue/tst_catalogue_snapshot.cpp LABELS catalogue)
target_link_libraries(tst_catalogue_snapshot PRIVATE Qt6::Concurrent ZLIB::ZLIB)
# korvala-tool catchup on the lab's archive lists and Xtream Codes account.
korvala_test(tst_catchup_tool SOURCES catalogue/tst_catchup_tool.cpp LABELS catalogue lab tool)
add_dependencies(tst_catchup_tool korvala-tool)
set_tests_properties(tst_catchup_tool PROPERTIES FIXTURES_REQUIRED korvala_lab)
