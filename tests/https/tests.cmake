# Installer downloads against the HTTPS stand-in (server.py). They run inside a user,
# network and mount namespace made by run-in-namespace.sh, where the service host is
# the stand-in on loopback; outside it the same gtest cases skip themselves.
if(TARGET qv_app_tests)
  add_test(NAME https.download
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-in-namespace.sh ${QV_SERVICE_HOST} ${QV_APP_TOKEN}
      $<TARGET_FILE:qv_app_tests> --gtest_filter=Download.*)
  set_tests_properties(https.download PROPERTIES TIMEOUT 600)
endif()

# The download without a window, for bench/download.sh.
add_executable(qv-download-driver ${PROJECT_SOURCE_DIR}/bench/download_driver.cpp)
target_link_libraries(qv-download-driver PRIVATE qv_app)
set_target_properties(qv-download-driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
