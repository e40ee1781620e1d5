korvala_test(tst_host_core SOURCES host/tst_host_core.cpp LABELS host)
target_link_libraries(tst_host_core PRIVATE korvala_host_core)
# The real program through the engine interface, driven by keys from outside.
korvala_test(tst_host_program SOURCES host/tst_host_program.cpp LABELS host DISPLAY)
add_dependencies(tst_host_program korvala_iptv_player)
