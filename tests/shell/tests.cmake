korvala_test(tst_app_view SOURCES shell/tst_app_view.cpp LABELS shell DISPLAY)
set_tests_properties(tst_app_view PROPERTIES FIXTURES_REQUIRED korvala_lab)
