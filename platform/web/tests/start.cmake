# web.start.<case>: the page's start before its program has come, in
# headless Chromium, one test for each case of StartTest in start_test.py
# (the build's first picture, presses made on it, the program for browsers
# without WebAssembly's exceptions and SIMD). Each keeps what a failure
# showed in its own folder under start/ here.
lumovar_web_cases(start start_test.py StartTest 300 LUMOVAR_BROWSER_WORK
  LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE}
  LUMOVAR_E2E_REFERENCE=$<TARGET_FILE:lumovar_e2e_reference>)
