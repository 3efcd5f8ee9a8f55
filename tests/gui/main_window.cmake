# Main window and settings store tests.
set(qc_main_window_support ${CMAKE_SOURCE_DIR}/tests/support/TestSupport.cpp ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowSupport.cpp)

qc_add_qtest(main_window_test MainWindowTest.cpp ${qc_main_window_support})
target_include_directories(main_window_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)

qc_add_qtest(settings_store_test SettingsStoreTest.cpp ${qc_main_window_support})
target_include_directories(settings_store_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
