# web.phone.<case>: the web page on emulated phones, tablets, laptops and
# monitors in headless Chromium, one test for each case of PhoneTest in
# phone_test.py: the fit on each screen, refitting a running game, touch
# aiming and pressing with the loupe, the mouse's lost capture, the installed
# app's display, and whole games against the computer by touch alone (the
# native lumovar-cli tells the person's legal cells). Each test keeps, on a
# failure, screenshots and the page's console under phone/ here.
lumovar_web_cases(phone phone_test.py PhoneTest 300 LUMOVAR_BROWSER_WORK
  LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE}
  LUMOVAR_E2E_REFERENCE=$<TARGET_FILE:lumovar_e2e_reference>
  LUMOVAR_CLI=$<TARGET_FILE:lumovar-cli>)

# web.readme_phone_screenshot: the README's phone screenshot (docs/phone.png)
# is what the current page shows: scripts/web-screenshot.py takes it again and
# every pixel must match.
add_test(NAME web.readme_phone_screenshot
         COMMAND ${LUMOVAR_BROWSER_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/web-screenshot.py --page ${LUMOVAR_WEB_PAGE}
                 --out ${CMAKE_CURRENT_BINARY_DIR}/phone-screenshot.png --check ${PROJECT_SOURCE_DIR}/docs/phone.png)
set_tests_properties(web.readme_phone_screenshot PROPERTIES LABELS web TIMEOUT 300)
