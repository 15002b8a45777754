# web.cli_matches_native: the engine built for node (lumovar-cli.js from
# scripts/package-web.sh) against this build's lumovar-cli, byte for byte on
# a table of cases, timings aside (cli_compare.sh). A missing lumovar-cli.js
# fails the test with the command that builds it.
set(LUMOVAR_WEB_CLI ${PROJECT_SOURCE_DIR}/build-web/lumovar-cli.js CACHE FILEPATH
    "The engine for node that web.cli_matches_native checks (built by scripts/package-web.sh)")

add_test(NAME web.cli_matches_native COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cli_compare.sh)
# The bench under node is most of it (10-20 s), longer on a loaded machine.
set_tests_properties(web.cli_matches_native PROPERTIES
  LABELS web TIMEOUT 300
  ENVIRONMENT "LUMOVAR_CLI=$<TARGET_FILE:lumovar-cli>;LUMOVAR_WEB_CLI=${LUMOVAR_WEB_CLI};BENCH_SIGNATURE=${PROJECT_SOURCE_DIR}/tools/bench_signature.txt")
