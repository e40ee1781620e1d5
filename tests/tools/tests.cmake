# The local lab, started the way the other suites start it.
korvala_test(tst_lab SOURCES tools/tst_lab.cpp LABELS lab)
target_link_libraries(tst_lab PRIVATE ZLIB::ZLIB)

# The lab's own checks of what it serves (media tracks, catalogue shapes,
# lifetime); they share the build's lab folder with the C++ suites.
add_test(NAME lab_py COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/lab/test_lab.py)
set_tests_properties(lab_py PROPERTIES LABELS lab TIMEOUT 300
  ENVIRONMENT "KORVALA_LAB_DIR=${CMAKE_BINARY_DIR}/lab")
