# web.keys.<case>: the web page played by keys and heard through its live
# regions, in headless Chromium, one test for each case of KeysTest in
# keys_test.py. Each test serves the page itself on a free port and keeps its
# screenshots, the live regions' transcript and, on a failure, the page's
# console in its own folder under keys/ here.
if(WIN32 OR EMSCRIPTEN OR CMAKE_CROSSCOMPILING)
  return()
endif()

# A whole game against level 3 by keys, then again with the mouse: a minute
# or two, longer on a loaded machine.
lumovar_web_cases(keys keys_test.py KeysTest 600 LUMOVAR_BROWSER_WORK
  LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE}
  LUMOVAR_E2E_REFERENCE=$<TARGET_FILE:lumovar_e2e_reference>)
