# web.browser.<case>: the built web page in headless Chromium, one test for
# each case of BrowserTest in browser_test.py, its pictures compared with the
# native game's (lumovar_e2e_reference). Each test serves the page itself on
# a free port and keeps its pictures, and on a failure a screenshot and the
# page's console, in its own folder under browser/ here.
if(WIN32 OR EMSCRIPTEN OR CMAKE_CROSSCOMPILING)
  return()
endif()

set(LUMOVAR_WEB_PAGE ${PROJECT_SOURCE_DIR}/build-web/lumovar-web CACHE PATH
    "The web page's folder that the browser tests serve (built by scripts/package-web.sh)")
# Debian's Python, which has Debian's Selenium; another python3 may come
# first on PATH.
set(LUMOVAR_BROWSER_PYTHON /usr/bin/python3 CACHE FILEPATH
    "The Python that runs the browser tests, with python3-selenium")

set(browser_test ${CMAKE_CURRENT_LIST_DIR}/browser_test.py)
# A new case is a new test at the next configure.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${browser_test})
file(STRINGS ${browser_test} browser_cases REGEX "^    def test_[a-z0-9_]+\\(self\\):")
foreach(line IN LISTS browser_cases)
  string(REGEX REPLACE "^    def test_([a-z0-9_]+).*" "\\1" case "${line}")
  add_test(NAME web.browser.${case}
           COMMAND ${LUMOVAR_BROWSER_PYTHON} ${browser_test} BrowserTest.test_${case})
  # The whole games run 20-60 s each, longer on a loaded machine.
  set_tests_properties(web.browser.${case} PROPERTIES
    LABELS web TIMEOUT 300
    ENVIRONMENT "LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE};LUMOVAR_WEB_TEST_HOOKS=${PROJECT_SOURCE_DIR}/build-web/test-hooks;LUMOVAR_E2E_REFERENCE=$<TARGET_FILE:lumovar_e2e_reference>;LUMOVAR_BROWSER_WORK=${CMAKE_CURRENT_BINARY_DIR}/browser/${case}")
endforeach()
