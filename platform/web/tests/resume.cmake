# web.resume.<case>: a game in the web page kept across a reload, a closed
# tab and a restart of the browser, in headless Chromium, one test for each
# case of ResumeTest in resume_test.py. Each test serves the page itself on
# a free port and keeps, on a failure, screenshots, the pages' consoles and
# what it saw in its own folder under resume/ here.
# A whole game against level 5 twice, with reloads, takes a minute or two;
# longer on a loaded machine.
lumovar_web_cases(resume resume_test.py ResumeTest 600 LUMOVAR_RESUME_WORK
  LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE}
  LUMOVAR_E2E_REFERENCE=$<TARGET_FILE:lumovar_e2e_reference>
  LUMOVAR_CLI=$<TARGET_FILE:lumovar-cli>)
