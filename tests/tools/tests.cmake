# Conformance runs of the URL parser against the web-platform-tests data shared beside
# the repository.
set(QV_CONFORMANCE_DIR ${PROJECT_SOURCE_DIR}/../shared/conformance)
target_compile_definitions(url_conformance PRIVATE QV_CONFORMANCE_DIR="${QV_CONFORMANCE_DIR}")
add_test(NAME url.conformance COMMAND url_conformance ${QV_CONFORMANCE_DIR}/urltestdata.json)
add_test(NAME url.toascii COMMAND url_conformance ${QV_CONFORMANCE_DIR}/toascii.json)
