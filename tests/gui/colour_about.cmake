# Colors window and About window tests.
qc_add_qtest(colors_window_test ${CMAKE_CURRENT_LIST_DIR}/ColorsWindowTest.cpp)
qc_add_qtest(about_window_test ${CMAKE_CURRENT_LIST_DIR}/AboutWindowTest.cpp
             ${CMAKE_SOURCE_DIR}/tests/support/LoopbackHttpServer.cpp)
target_include_directories(about_window_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
