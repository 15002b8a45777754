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
# A level-0 game runs 20-40 s; two loads and a game, longer on a loaded
# machine.
lumovar_web_cases(app app_test.py AppTest 300 LUMOVAR_APP_WORK
  LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE}
  LUMOVAR_E2E_REFERENCE=$<TARGET_FILE:lumovar_e2e_reference>)
