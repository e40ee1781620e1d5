korvala_test(tst_channel_entry SOURCES catalogue/tst_channel_entry.cpp LABELS catalogue)
korvala_test(tst_m3u_parser SOURCES catalogue/tst_m3u_parser.cpp LABELS catalogue)
target_link_libraries(tst_m3u_parser PRIVATE Qt6::Concurrent)

# Runs the built korvala-tool on a fixture, so the tool must exist first.
korvala_test(tst_m3u_tool SOURCES catalogue/tst_m3u_tool.cpp LABELS catalogue tool)
add_dependencies(tst_m3u_tool korvala-tool)
