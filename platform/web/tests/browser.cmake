# web.browser.<case>: the built web page in headless Chromium, one test for
# each case of BrowserTest in browser_test.py, its pictures compared with the
# native game's (lumovar_e2e_reference). Each test serves the page itself on
# a free port and keeps its pictures, and on a failure a screenshot and the
# page's console, in its own folder under browser/ here.
# The whole games run 20-60 s each, longer on a loaded machine.
lumovar_web_cases(browser browser_test.py BrowserTest 300 LUMOVAR_BROWSER_WORK
  LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE}
  LUMOVAR_WEB_TEST_HOOKS=${PROJECT_SOURCE_DIR}/build-web/test-hooks
  LUMOVAR_E2E_REFERENCE=$<TARGET_FILE:lumovar_e2e_reference>)
