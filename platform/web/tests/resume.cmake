# web.resume.<case>: a game in the web page kept across a reload, a closed
# tab and a restart of the browser, in headless Chromium, one test for each
# case of ResumeTest in resume_test.py. Each test serves the page itself on
# a free port and keeps, on a failure, screenshots, the pages' consoles and
# what it saw in its own folder under resume/ here.
if(WIN32 OR EMSCRIPTEN OR CMAKE_CROSSCOMPILING)
  return()
endif()

if(NOT DEFINED LUMOVAR_WEB_PAGE)
  set(LUMOVAR_WEB_PAGE ${PROJECT_SOURCE_DIR}/build-web/lumovar-web CACHE PATH
      "The web page's folder that the browser tests serve (built by scripts/package-web.sh)")
endif()
if(NOT DEFINED LUMOVAR_BROWSER_PYTHON)
  set(LUMOVAR_BROWSER_PYTHON /usr/bin/python3 CACHE FILEPATH
      "The Python that runs the browser tests, with python3-selenium")
endif()

set(resume_test ${CMAKE_CURRENT_LIST_DIR}/resume_test.py)
# A new case is a new test at the next configure.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${resume_test})
file(STRINGS ${resume_test} resume_cases REGEX "^    def test_[a-z0-9_]+\\(self\\):")
foreach(line IN LISTS resume_cases)
  string(REGEX REPLACE "^    def test_([a-z0-9_]+).*" "\\1" case "${line}")
  add_test(NAME web.resume.${case} COMMAND ${LUMOVAR_BROWSER_PYTHON} ${resume_test} ResumeTest.test_${case})
  # A whole game against level 5 twice, with reloads, takes a minute or
  # two; longer on a loaded machine.
  set_tests_properties(web.resume.${case} PROPERTIES
    LABELS web TIMEOUT 600
    ENVIRONMENT "LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE};LUMOVAR_E2E_REFERENCE=$<TARGET_FILE:lumovar_e2e_reference>;LUMOVAR_CLI=$<TARGET_FILE:lumovar-cli>;LUMOVAR_RESUME_WORK=${CMAKE_CURRENT_BINARY_DIR}/resume/${case}")
endforeach()
