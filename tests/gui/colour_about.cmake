# Colors window and About window tests.
qc_add_qtest(colours_window_test ${CMAKE_CURRENT_LIST_DIR}/ColoursWindowTest.cpp)
qc_add_qtest(about_window_test ${CMAKE_CURRENT_LIST_DIR}/AboutWindowTest.cpp
             ${CMAKE_SOURCE_DIR}/tests/support/LoopbackHttpServer.cpp)
target_include_directories(about_window_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)

# Not a test: refreshes the window pictures in docs/ (run it under xvfb-run with docs/ as argument).
add_executable(window_screenshots EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/WindowScreenshots.cpp)
target_link_libraries(window_screenshots PRIVATE quillcraft_gui quillcraft_warnings)
