# Main window and settings store tests.
set(qc_main_window_support ${CMAKE_SOURCE_DIR}/tests/support/TestSupport.cpp ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowSupport.cpp)

qc_add_qtest(main_window_test MainWindowTest.cpp ${qc_main_window_support})
target_include_directories(main_window_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)

qc_add_qtest(settings_store_test SettingsStoreTest.cpp ${qc_main_window_support})
target_include_directories(settings_store_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)

qc_add_qtest(main_window_load_test MainWindowLoadTest.cpp ${qc_main_window_support})
target_include_directories(main_window_load_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)

# Pictures of the main window for docs/ (run under xvfb-run; see the file's first lines), and the
# controls' places for the click test.
add_executable(main_window_screenshot MainWindowScreenshot.cpp)
target_link_libraries(main_window_screenshot PRIVATE quillcraft_gui quillcraft_warnings)

# The window under a real window manager: its place across restarts, off-screen places, 2x scale.
add_test(NAME window_manager_restarts
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/WindowManagerRestarts.sh $<TARGET_FILE:quillcraft>)
set_tests_properties(window_manager_restarts PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240)

qc_add_qtest(options_window_test OptionsWindowTest.cpp ${qc_main_window_support})
target_include_directories(options_window_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)

# The options window through real clicks under a window manager: the same stream as the command line.
add_test(NAME options_window_clicks
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/OptionsWindowClicks.sh $<TARGET_FILE:quillcraft> $<TARGET_FILE:quillcraft-cli>
          $<TARGET_FILE:main_window_screenshot> ${CMAKE_SOURCE_DIR}/examples/sample.srt)
set_tests_properties(options_window_clicks PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240)

# The More options dialog, on the test's screen and again on 1366 x 768 at a scale of 1.25.
qc_add_qtest(options_dialog_test OptionsDialogTest.cpp ${qc_main_window_support})
target_include_directories(options_dialog_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_test(NAME options_dialog_small_screen
  COMMAND options_dialog_test -platform offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/small-screen.json
          EveryRowShowsOnTheScreen TabWalksTheRowsInOrder
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(options_dialog_small_screen PROPERTIES ENVIRONMENT "${QC_TEST_ENV};QT_SCALE_FACTOR=1.25" TIMEOUT 300)
