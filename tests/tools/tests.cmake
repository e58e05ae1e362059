# Conformance runs of the URL parser against the web-platform-tests data shared beside
# the repository.
set(QV_CONFORMANCE_DIR ${PROJECT_SOURCE_DIR}/../shared/conformance)
target_compile_definitions(url_conformance PRIVATE QV_CONFORMANCE_DIR="${QV_CONFORMANCE_DIR}")
add_test(NAME url.conformance COMMAND url_conformance ${QV_CONFORMANCE_DIR}/urltestdata.json)
add_test(NAME url.toascii COMMAND url_conformance ${QV_CONFORMANCE_DIR}/toascii.json)

# The runner itself reads every shape the published data takes (null or absent bases,
# relativeTo, keys it does not know, lone surrogates), and reports a case of any other
# shape instead of stopping.
set(QV_FORMAT_DIR ${CMAKE_CURRENT_LIST_DIR}/conformance-format)
add_test(NAME url.conformance_format
  COMMAND url_conformance ${QV_FORMAT_DIR}/urltestdata.json ${QV_FORMAT_DIR}/toascii.json)
add_test(NAME url.conformance_malformed COMMAND url_conformance ${QV_FORMAT_DIR}/malformed.json)
set_tests_properties(url.conformance_malformed PROPERTIES PASS_REGULAR_EXPRESSION "\n1 passed, 7 failed\n")
