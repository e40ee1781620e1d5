korvala_test(tst_profile_store SOURCES profiles/tst_profile_store.cpp LABELS profiles)
korvala_test(tst_startup_decider SOURCES profiles/tst_startup_decider.cpp LABELS profiles)
korvala_test(tst_welcome_screen SOURCES profiles/tst_welcome_screen.cpp LABELS profiles)
