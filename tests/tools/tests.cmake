# Certificates and media of the lab, made once before the suites that start
# it; any test may name the fixture korvala_lab in FIXTURES_REQUIRED.
add_test(NAME lab_prepare COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/lab/lab.py --prepare
  --work-dir ${CMAKE_BINARY_DIR}/lab)
set_tests_properties(lab_prepare PROPERTIES FIXTURES_SETUP korvala_lab LABELS lab TIMEOUT 300)

# The local lab, started the way the other suites start it.
korvala_test(tst_lab SOURCES tools/tst_lab.cpp LABELS lab)
target_link_libraries(tst_lab PRIVATE ZLIB::ZLIB)
set_tests_properties(tst_lab PROPERTIES FIXTURES_REQUIRED korvala_lab)

# The lab's own checks of what it serves (media tracks, catalogue shapes,
# lifetime); they share the build's lab folder with the C++ suites.
add_test(NAME lab_py COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/lab/test_lab.py)
set_tests_properties(lab_py PROPERTIES LABELS lab TIMEOUT 300 FIXTURES_REQUIRED korvala_lab
  ENVIRONMENT "KORVALA_LAB_DIR=${CMAKE_BINARY_DIR}/lab")

# Every C++ source as clang-format writes it (.clang-format at the top).
add_test(NAME format_check COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-format)
set_tests_properties(format_check PROPERTIES LABELS tools TIMEOUT 120)
