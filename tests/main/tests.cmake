korvala_test(tst_app_view SOURCES main/tst_app_view.cpp LABELS main DISPLAY)
korvala_test(tst_controls SOURCES main/tst_controls.cpp LABELS main DISPLAY)
set_tests_properties(tst_app_view PROPERTIES FIXTURES_REQUIRED korvala_lab)
