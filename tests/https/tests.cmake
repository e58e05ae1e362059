# Installer downloads against the HTTPS stand-in (server.py), inside the page tests'
# namespace (tests/harness/in-namespace), where the service host is the stand-in on
# loopback. Outside it the same gtest cases skip themselves.
if(TARGET qv_app_tests)
  add_test(NAME https.download
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/harness/in-namespace
      ${CMAKE_CURRENT_LIST_DIR}/with-server.sh ${QV_APP_TOKEN}
      $<TARGET_FILE:qv_app_tests> --gtest_filter=Download.*)
  set_tests_properties(https.download PROPERTIES
    ENVIRONMENT "QV_SERVICE_HOST=${QV_SERVICE_HOST}"
    TIMEOUT 600)
endif()

# The download without a window, for bench/download.sh.
add_executable(qv-download-driver ${PROJECT_SOURCE_DIR}/bench/download_driver.cpp)
target_link_libraries(qv-download-driver PRIVATE qv_app)
set_target_properties(qv-download-driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
