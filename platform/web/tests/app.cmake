# web.app.<case>: the web page as an app in headless Chromium, one test for
# each case of AppTest in app_test.py: installable, offline, isolated by its
# service worker where the host sends no headers, under a sub-path, talking
# to no other origin, taken over by a new version or a rebuild at the same
# one (not while another page of it is loading), two copies under two paths
# of one site, a redirect inside the page's path and a range, a first visit
# asking for each file once, and the one-thread program fetched and kept
# when asked for. Each test serves the page (or a copy) itself on a free
# port, and keeps its server's log, the browser's network log and, on a
# failure, a screenshot in its own folder under app/ here.
if(WIN32 OR EMSCRIPTEN OR CMAKE_CROSSCOMPILING)
  return()
endif()

if(NOT DEFINED LUMOVAR_WEB_PAGE)
  set(LUMOVAR_WEB_PAGE ${PROJECT_SOURCE_DIR}/build-web/lumovar-web CACHE PATH
      "The web page's folder that the browser tests serve (built by scripts/package-web.sh)")
endif()
# Debian's Python, which has Debian's Selenium; another python3 may come
# first on PATH.
if(NOT DEFINED LUMOVAR_BROWSER_PYTHON)
  set(LUMOVAR_BROWSER_PYTHON /usr/bin/python3 CACHE FILEPATH
      "The Python that runs the browser tests, with python3-selenium")
endif()

set(app_test ${CMAKE_CURRENT_LIST_DIR}/app_test.py)
# A new case is a new test at the next configure.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${app_test})
file(STRINGS ${app_test} app_cases REGEX "^    def test_[a-z0-9_]+\\(self\\):")
foreach(line IN LISTS app_cases)
  string(REGEX REPLACE "^    def test_([a-z0-9_]+).*" "\\1" case "${line}")
  add_test(NAME web.app.${case} COMMAND ${LUMOVAR_BROWSER_PYTHON} ${app_test} AppTest.test_${case})
  # A level-0 game runs 20-40 s; two loads and a game, longer on a loaded
  # machine.
  set_tests_properties(web.app.${case} PROPERTIES
    LABELS web TIMEOUT 300
    ENVIRONMENT "LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE};LUMOVAR_E2E_REFERENCE=$<TARGET_FILE:lumovar_e2e_reference>;LUMOVAR_APP_WORK=${CMAKE_CURRENT_BINARY_DIR}/app/${case}")
endforeach()
