korvala_test(tst_dashboard_screen SOURCES browse/tst_dashboard_screen.cpp LABELS browse lab)
korvala_test(tst_dashboard_view SOURCES browse/tst_dashboard_view.cpp LABELS browse lab DISPLAY)
