korvala_test(tst_watch_history SOURCES playback/tst_watch_history.cpp LABELS playback)
