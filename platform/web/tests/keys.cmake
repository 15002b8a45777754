# web.<engine>.keys_<case>: the web page played by keys and heard through its
# live regions, in each browser engine as engine.cmake runs them (headless
# Chromium, Firefox ESR over WebDriver BiDi, WebKitGTK's MiniBrowser on an
# Xvfb display of its own with real X key events), one test for each case of
# KeysTest in keys_test.py and engine. Each test serves the page itself on a
# free port, with a browser profile (and, for WebKit, an X display) of its
# own, and keeps its screenshots, the live regions' transcript and, on a
# failure, the console in its own folder under <engine>/ here.
# A whole game against level 3 by keys, then again with the mouse in a new
# browser: a minute or two, longer on a loaded machine.
lumovar_engine_cases(keys_test.py KeysTest 600)
