korvala_test(tst_app_view SOURCES shell/tst_app_view.cpp LABELS shell DISPLAY)
set_tests_properties(tst_app_view PROPERTIES FIXTURES_REQUIRED korvala_lab)
korvala_test(tst_layers SOURCES shell/tst_layers.cpp LABELS shell)
korvala_test(tst_views SOURCES shell/tst_views.cpp LABELS shell DISPLAY)
# Opens the QR set-up screen, whose server takes port 8765.
set_tests_properties(tst_views PROPERTIES RESOURCE_LOCK korvala_port_8765)
korvala_test(tst_plain_text SOURCES shell/tst_plain_text.cpp LABELS shell)
korvala_test(tst_text_fit_view SOURCES shell/tst_text_fit_view.cpp LABELS shell lab DISPLAY TIMEOUT 600)
set_tests_properties(tst_text_fit_view PROPERTIES FIXTURES_REQUIRED korvala_lab)
# Starts its own lab in a fresh folder, so the lab makes its media (slow).
korvala_test(tst_demo_start SOURCES shell/tst_demo_start.cpp LABELS shell DISPLAY TIMEOUT 600)
