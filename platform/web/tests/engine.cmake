# web.<engine>.<case>: the built web page in each of three browser engines,
# headless Chromium, Firefox ESR over WebDriver BiDi and WebKitGTK's
# MiniBrowser on an Xvfb display of its own, one test for each case of
# EngineTest in engine_test.py and engine, its pictures compared with the
# native game's (lumovar_e2e_reference). Each test serves the page itself on
# a free port, with a browser profile (and, for WebKit, an X display) of its
# own, so the engines' tests run side by side; on a failure it keeps a
# screenshot, the console and what it saw in its own folder under <engine>/
# here.
# A level-0 game runs 20-40 s; two loads, a restart of the browser and a
# few placements, longer on a loaded machine.
lumovar_engine_cases(engine_test.py EngineTest 300)
