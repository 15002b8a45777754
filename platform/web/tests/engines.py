"""One way to drive the web page in each of three browser engines, for the
tests written once over it (engine_test.py) and the web bench:

  chromium  Debian's chromium, headless, under chromedriver (Selenium), with
            Chromium's own input events through the DevTools protocol;
  firefox   Debian's firefox-esr, headless, over WebDriver BiDi, which
            Firefox speaks itself (a small client over python3-websockets:
            Debian has no geckodriver);
  webkit    Debian's WebKitGTK MiniBrowser under WebKitWebDriver (Selenium),
            on an Xvfb display of its own, with the mouse and the keys sent
            as real X events (xdotool): the driver's own buttons are not
            what a mouse sends (its right button's release comes as a move).

A Browser keeps one profile for its life: restart() ends the browser and
starts it again on the same profile. Positions are CSS pixels of the
viewport; canvas_shot() is what the screen shows where the page put the
canvas (its device-pixel box, data-box), decoded.

What an engine cannot do raises Unsupported, with the reason, for the test
to skip on.

Environment:
  LUMOVAR_CHROMIUM, LUMOVAR_CHROMEDRIVER   default chromium and chromedriver
  LUMOVAR_FIREFOX                          default firefox-esr
  LUMOVAR_WEBKIT_DRIVER                    default WebKitWebDriver
  LUMOVAR_MINIBROWSER                      default WebKitGTK's MiniBrowser
"""
import asyncio
import base64
import ctypes
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import threading
import time
import warnings

import pagetest
from pagetest import decode_png, find

ENGINES = ("chromium", "firefox", "webkit")


def _ends_with_us():
    """In a child before it runs: it ends when this process does, as when
    a test's time runs out and it is killed."""
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


class Unsupported(Exception):
    """What this engine cannot do; the message says why."""


# The keys a test can press, by their DOM key value: WebDriver's code point
# for each (a printable key is itself) and its X keysym.
KEYS = {
    "Tab": ("\ue004", "Tab"),
    "Enter": ("\ue007", "Return"),
    "Escape": ("\ue00c", "Escape"),
    "ArrowLeft": ("\ue012", "Left"),
    "ArrowUp": ("\ue013", "Up"),
    "ArrowRight": ("\ue014", "Right"),
    "ArrowDown": ("\ue015", "Down"),
    " ": (" ", "space"),
    **{c: (c, c) for c in "abcdefghijklmnopqrstuvwxyz"},
}
SHIFT = ("\ue008", "shift")


def key_of(name):
    if name not in KEYS:
        raise ValueError(f"no key {name!r}: one of {', '.join(map(repr, KEYS))}")
    return KEYS[name]


CANVAS_BOX = """
const c = document.getElementById('lumovar');
return c && c.dataset.box ? [c.dataset.box, window.devicePixelRatio] : null;
"""


class Browser:
    """The interface; each engine's class below fills it in."""

    engine = None

    def __init__(self, work, window=(1024, 768)):
        self.work = work
        self.window = window
        self.profile = os.path.join(work, f"profile-{self.engine}-{time.monotonic_ns()}")
        os.makedirs(self.profile)
        self.messages = []  # (level, text) of the console, as they came

    # -- every engine --
    def get(self, url):
        raise NotImplementedError

    def reload(self):
        raise NotImplementedError

    def script(self, source, *args):
        """Runs source as a function's body (its `arguments` are args) in the
        page; what it returns, a promise's value once settled."""
        raise NotImplementedError

    def screenshot_png(self):
        """The viewport's pixels, as PNG bytes."""
        raise NotImplementedError

    def pointer(self, kind, x, y, button=0):
        """A mouse's "move", "down" or "up" (button 0 left, 2 right) at
        viewport position (x, y), as a user's mouse sends it."""
        raise NotImplementedError

    def key(self, name, shift=False):
        """One press and release of a key (one of KEYS: its DOM key value)
        to whatever holds the focus, as a user's keyboard sends it; with
        shift, Shift is held over it."""
        raise NotImplementedError

    def new_tab(self, url):
        """Opens url in a new tab, then closes the tab that was open, as a
        player who closes the game's tab and comes back."""
        raise NotImplementedError

    def restart(self):
        """Ends the browser as a user closes it and starts it again on the
        same profile, with a blank tab."""
        raise NotImplementedError

    def quit(self):
        raise NotImplementedError

    def console(self):
        """The console's entries of the page and its workers so far, as
        (level, text)."""
        return list(self.messages)

    # -- where the engine can --
    def touch(self, kind, x, y):
        """A finger's "down", "move" or "up" at (x, y)."""
        raise Unsupported(f"{self.engine}: no touch input")

    def set_viewport(self, width, height, ratio=1):
        raise Unsupported(f"{self.engine}: no viewport or device pixel ratio of its own choosing")

    def offline(self, on=True):
        """No network for the page, where the engine can cut it; the tests
        stop the server too, which every engine sees."""
        return False

    # -- the same in every engine --
    def canvas_shot(self):
        """The screen's pixels where the page put the canvas, a Picture."""
        box = self.script(CANVAS_BOX)
        if not box:
            raise AssertionError("the page has no placed canvas")
        left, top, width, height = (int(v) for v in box[0].split())
        shot = decode_png(self.screenshot_png())
        return crop(shot, left, top, width, height)

    def save_screenshot(self, path):
        with open(path, "wb") as f:
            f.write(self.screenshot_png())


def crop(picture, left, top, width, height):
    if left < 0 or top < 0 or left + width > picture.width or top + height > picture.height:
        raise AssertionError(f"the canvas's box {left} {top} {width} {height} is not inside the screenshot "
                             f"of {picture.width} x {picture.height}")
    return pagetest.Picture(width, height, picture.rgb_of((width, height, left, top)))


def open_browser(engine, work, window=(1024, 768)):
    """A Browser of engine (one of ENGINES) with a fresh profile under work."""
    kinds = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}
    if engine not in kinds:
        raise ValueError(f"no engine {engine!r}: one of {', '.join(ENGINES)}")
    return kinds[engine](work, window)


# ---- Chromium: chromedriver and the DevTools protocol ----

class SeleniumBrowser(Browser):
    """What every engine driven by Selenium (self.driver) does alike."""

    def get(self, url):
        self.driver.get(url)

    def reload(self):
        self.driver.refresh()

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def screenshot_png(self):
        return self.driver.get_screenshot_as_png()

    def new_tab(self, url):
        driver = self.driver
        old = driver.current_window_handle
        driver.switch_to.new_window("tab")
        new = driver.current_window_handle
        driver.switch_to.window(old)
        driver.close()
        driver.switch_to.window(new)
        driver.get(url)


class Chromium(SeleniumBrowser):
    engine = "chromium"

    def __init__(self, work, window=(1024, 768)):
        super().__init__(work, window)
        self._start()

    def _start(self):
        self.driver = pagetest.chrome(self.profile, window=f"{self.window[0]},{self.window[1]}")
        self.driver.set_script_timeout(60)

    def canvas_shot(self):
        # Chromium clips its screenshot to the box itself.
        return pagetest.canvas_shot(self.driver)

    def pointer(self, kind, x, y, button=0):
        name = {0: "left", 1: "middle", 2: "right"}[button]
        flag = {0: 1, 1: 4, 2: 2}[button]
        if kind == "move":
            pagetest.cdp_mouse(self.driver, "mouseMoved", x, y)
        elif kind == "down":
            pagetest.cdp_mouse(self.driver, "mousePressed", x, y, name, flag)
        else:
            pagetest.cdp_mouse(self.driver, "mouseReleased", x, y, name, 0)

    def key(self, name, shift=False):
        # WebDriver's key actions: chromedriver sends them as Chromium's own
        # key events, with the key's default action (Tab moves the focus).
        from selenium.webdriver.common.action_chains import ActionChains
        code = key_of(name)[0]
        chain = ActionChains(self.driver)
        if shift:
            chain.key_down(SHIFT[0]).send_keys(code).key_up(SHIFT[0])
        else:
            chain.send_keys(code)
        chain.perform()

    def touch(self, kind, x, y):
        kinds = {"down": "touchStart", "move": "touchMove", "up": "touchEnd"}
        points = [] if kind == "up" else [{"x": x, "y": y}]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kinds[kind], "touchPoints": points})

    def set_viewport(self, width, height, ratio=1):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})

    def offline(self, on=True):
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": on})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": on, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        return True

    def _drain(self):
        # chromedriver hands each entry out once.
        for entry in pagetest.console(self.driver):
            self.messages.append((entry.get("level", "").lower(), entry.get("message", "")))

    def console(self):
        if self.driver:
            self._drain()
        return list(self.messages)

    def restart(self):
        self._drain()
        self.driver.quit()
        self._start()

    def quit(self):
        if self.driver:
            try:
                self._drain()
                self.driver.quit()
            finally:
                self.driver = None


# ---- Firefox: WebDriver BiDi over a websocket ----

class BidiError(Exception):
    pass


class Bidi:
    """A WebDriver BiDi session's connection: commands wait for their
    answer; events go to the handlers by method. The websocket runs on an
    event loop in a thread of its own."""

    def __init__(self, url):
        import websockets  # python3-websockets
        self.loop = asyncio.new_event_loop()
        self.thread = threading.Thread(target=self.loop.run_forever, daemon=True)
        self.thread.start()
        self.next_id = 0
        self.waiting = {}
        self.handlers = {}
        self.closed = None
        async def connect():
            return await websockets.connect(url, max_size=None, ping_interval=None)
        self.ws = self._run(connect(), 30)
        asyncio.run_coroutine_threadsafe(self._read(), self.loop)

    def _run(self, coroutine, timeout):
        return asyncio.run_coroutine_threadsafe(coroutine, self.loop).result(timeout)

    async def _read(self):
        try:
            async for text in self.ws:
                message = json.loads(text)
                if "id" in message and message["id"] in self.waiting:
                    self.waiting.pop(message["id"]).set_result(message)
                elif message.get("type") == "event":
                    handler = self.handlers.get(message["method"])
                    if handler:
                        handler(message["params"])
        except Exception as e:  # the connection went: say so to every waiter
            self.closed = e
        finally:
            self.closed = self.closed or "closed"
            for future in self.waiting.values():
                if not future.done():
                    future.set_result({"type": "error", "error": "closed", "message": str(self.closed)})
            self.waiting.clear()

    def send(self, method, params=None, timeout=60):
        async def call():
            self.next_id += 1
            future = self.loop.create_future()
            self.waiting[self.next_id] = future
            await self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
            return await asyncio.wait_for(future, timeout)
        if self.closed:
            raise BidiError(f"{method}: the connection is closed ({self.closed})")
        answer = self._run(call(), timeout + 5)
        if answer.get("type") == "error":
            raise BidiError(f"{method}: {answer.get('error')}: {answer.get('message')}")
        return answer["result"]

    def close(self):
        try:
            self._run(self.ws.close(), 10)
        except Exception:
            pass
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(10)
        if not self.thread.is_alive():
            self.loop.close()


def to_local(value):
    """A Python value as a BiDi LocalValue."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [to_local(v) for v in value]}
    if isinstance(value, dict):
        return {"type": "object", "value": [[str(k), to_local(v)] for k, v in value.items()]}
    raise TypeError(f"cannot pass {value!r} to the page")


def from_remote(value):
    """A BiDi RemoteValue as a Python value, as Selenium gives it."""
    kind = value.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        v = value["value"]
        if isinstance(v, str):
            return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"), "-Infinity": float("-inf")}[v]
        return v
    if kind in ("string", "boolean"):
        return value["value"]
    if kind == "bigint":
        return int(value["value"])
    if kind in ("array", "set"):
        return [from_remote(v) for v in value.get("value", [])]
    if kind in ("object", "map"):
        return {(k if isinstance(k, str) else from_remote(k)): from_remote(v) for k, v in value.get("value", [])}
    if kind == "date":
        return value["value"]
    return {"type": kind}  # a node, a window, a function: what it is


FIREFOX_PREFS = {
    # No network of its own: the machine may have none, and a test's
    # timings must not wait on it.
    "app.update.auto": False,
    "app.update.enabled": False,
    "app.update.checkInstallTime": False,
    "app.normandy.enabled": False,
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.newtabpage.activity-stream.feeds.system.topstories": False,
    "browser.newtabpage.activity-stream.feeds.section.topstories": False,
    "browser.ping-centre.telemetry": False,
    "browser.safebrowsing.downloads.remote.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.provider.google4.updateURL": "",
    "browser.safebrowsing.provider.mozilla.updateURL": "",
    "browser.search.geoip.url": "",
    "browser.search.update": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage": "about:blank",
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.sessionstore.resume_from_crash": False,
    "browser.tabs.warnOnClose": False,
    "browser.topsites.contile.enabled": False,
    "captivedetect.canonicalURL": "",
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "dom.push.connection.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.update.enabled": False,
    "extensions.blocklist.enabled": False,
    "geo.provider.network.url": "",
    "media.gmp-manager.url": "",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.http.speculative-parallel-limit": 0,
    "network.prefetch-next": False,
    "services.settings.server": "http://127.0.0.1:9/",
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.server": "",
    "toolkit.telemetry.unified": False,
    "remote.active-protocols": 2,  # WebDriver BiDi only
}


class Firefox(Browser):
    engine = "firefox"

    def __init__(self, work, window=(1024, 768)):
        super().__init__(work, window)
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in FIREFOX_PREFS.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.process = None
        self.bidi = None
        self._start()

    def _start(self):
        binary = find("firefox-esr", "LUMOVAR_FIREFOX")
        self.log = open(os.path.join(self.profile, "..", f"firefox-{os.getpid()}-{time.monotonic_ns()}.log"), "w+")
        self.process = subprocess.Popen(
            [binary, "--headless", "--no-remote", "--new-instance", "--remote-debugging-port=0",
             f"--width={self.window[0]}", f"--height={self.window[1]}", "--profile", self.profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=self.log, start_new_session=True, preexec_fn=_ends_with_us,
            env={**os.environ, "MOZ_CRASHREPORTER_DISABLE": "1", "MOZ_HEADLESS": "1"})
        url = None
        end = time.monotonic() + 60
        while time.monotonic() < end and url is None:
            if self.process.poll() is not None:
                break
            self.log.seek(0)
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", self.log.read())
            if found:
                url = found.group(1)
            else:
                time.sleep(0.1)
        if url is None:
            self.log.seek(0)
            said = self.log.read()[-2000:]
            self._kill()
            raise RuntimeError(f"firefox did not start its WebDriver BiDi server: {said}")
        try:
            self.bidi = Bidi(url.rstrip("/") + "/session")
            self.bidi.send("session.new", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
            self.bidi.handlers["log.entryAdded"] = self._logged
            self.bidi.send("session.subscribe", {"events": ["log.entryAdded"]})
            self.context = self.bidi.send("browsingContext.getTree", {})["contexts"][0]["context"]
        except BaseException:
            self._end()
            raise

    def _logged(self, entry):
        self.messages.append((entry.get("level", ""), entry.get("text", "")))

    def get(self, url):
        self.bidi.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def reload(self):
        self.bidi.send("browsingContext.reload", {"context": self.context, "wait": "complete"})

    def script(self, source, *args):
        result = self.bidi.send("script.callFunction", {
            "functionDeclaration": "function () {\n" + source + "\n}",
            "arguments": [to_local(a) for a in args],
            "target": {"context": self.context},
            "awaitPromise": True,
            "resultOwnership": "none",
            "serializationOptions": {"maxObjectDepth": 20, "maxDomDepth": 0},
        })
        if result["type"] == "exception":
            details = result["exceptionDetails"]
            raise BidiError(f"the page's script failed: {details.get('text')}")
        return from_remote(result["result"])

    def screenshot_png(self):
        data = self.bidi.send("browsingContext.captureScreenshot", {"context": self.context, "origin": "viewport"})
        return base64.b64decode(data["data"])

    def canvas_shot(self):
        box = self.script(CANVAS_BOX)
        if not box:
            raise AssertionError("the page has no placed canvas")
        left, top, width, height = (int(v) for v in box[0].split())
        ratio = box[1]
        data = self.bidi.send("browsingContext.captureScreenshot", {
            "context": self.context, "origin": "viewport",
            "clip": {"type": "box", "x": left / ratio, "y": top / ratio,
                     "width": width / ratio, "height": height / ratio}})
        shot = decode_png(base64.b64decode(data["data"]))
        if (shot.width, shot.height) != (width, height):
            raise AssertionError(f"firefox's screenshot of the canvas's box is {shot.width} x {shot.height}, "
                                 f"not {width} x {height}")
        return shot

    def _actions(self, source, kind, x, y, button):
        steps = [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport", "duration": 0}]
        if kind == "down":
            steps.append({"type": "pointerDown", "button": button})
        elif kind == "up":
            steps.append({"type": "pointerUp", "button": button})
        self.bidi.send("input.performActions", {"context": self.context, "actions": [{
            "type": "pointer", "id": source, "parameters": {"pointerType": source}, "actions": steps}]})

    def pointer(self, kind, x, y, button=0):
        # Whole CSS pixels, as a mouse's are.
        self._actions("mouse", kind, int(x), int(y), button)

    def touch(self, kind, x, y):
        self._actions("touch", kind, int(x), int(y), 0)

    def key(self, name, shift=False):
        code = key_of(name)[0]
        steps = [{"type": "keyDown", "value": code}, {"type": "keyUp", "value": code}]
        if shift:
            steps = [{"type": "keyDown", "value": SHIFT[0]}, *steps, {"type": "keyUp", "value": SHIFT[0]}]
        self.bidi.send("input.performActions", {"context": self.context, "actions": [{
            "type": "key", "id": "keyboard", "actions": steps}]})

    def set_viewport(self, width, height, ratio=1):
        self.bidi.send("browsingContext.setViewport", {
            "context": self.context, "viewport": {"width": width, "height": height}, "devicePixelRatio": ratio})

    def offline(self, on=True):
        try:
            self.bidi.send("emulation.setNetworkConditions", {
                "networkConditions": {"type": "offline"} if on else None, "contexts": [self.context]})
            return True
        except BidiError:
            return False

    def new_tab(self, url):
        new = self.bidi.send("browsingContext.create", {"type": "tab"})["context"]
        self.bidi.send("browsingContext.close", {"context": self.context})
        self.context = new
        self.get(url)

    def restart(self):
        self._end()
        self._start()

    def _end(self):
        # As a user quits it: Firefox writes out what it keeps first.
        if self.bidi:
            try:
                self.bidi.send("browser.close", {}, timeout=20)
            except Exception:
                pass
            self.bidi.close()
            self.bidi = None
        if self.process:
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                pass
            self._kill()
        if self.log:
            self.log.close()
            self.log = None

    def _kill(self):
        if self.process and self.process.poll() is None:
            # Its content processes are in its session.
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process = None

    def quit(self):
        self._end()


# ---- WebKitGTK: WebKitWebDriver, MiniBrowser on an Xvfb of its own, X events ----

def minibrowser():
    path = os.environ.get("LUMOVAR_MINIBROWSER")
    if path:
        return path
    found = sorted(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser")) + \
        sorted(glob.glob("/usr/lib/*/webkitgtk-6.0/MiniBrowser"))
    if not found:
        raise AssertionError("no WebKitGTK MiniBrowser (libwebkit2gtk-4.1-0) or set LUMOVAR_MINIBROWSER: "
                             "./scripts/deps.sh test installs it")
    return found[0]


class Xvfb:
    """An X server of this process's own, on the first free display that
    the server itself finds (-displayfd): the desktop tests' xvfb-run -a
    looks from :99 on."""

    def __init__(self, width=1280, height=1024):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_ends_with_us)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def close(self):
        pagetest.stop(self.process)


# Where the page sees the mouse: the last move's viewport position.
PROBE_MOVE = """
window.lumovarProbe = null;
addEventListener('mousemove', (e) => { window.lumovarProbe = [e.clientX, e.clientY]; }, true);
"""


class WebKit(SeleniumBrowser):
    engine = "webkit"

    def __init__(self, work, window=(1024, 768)):
        super().__init__(work, window)
        self.x = Xvfb()
        self.env = {**os.environ, "DISPLAY": self.x.display,
                    # The profile: MiniBrowser's data lives under these.
                    "XDG_DATA_HOME": os.path.join(self.profile, "data"),
                    "XDG_CACHE_HOME": os.path.join(self.profile, "cache"),
                    "XDG_CONFIG_HOME": os.path.join(self.profile, "config"),
                    "HOME": self.profile}
        self.driver = None
        self.origin = None  # the viewport's top left on the screen
        try:
            self._start()
        except BaseException:
            self.x.close()
            raise

    def _start(self):
        from selenium import webdriver
        from selenium.webdriver.webkitgtk.options import Options
        options = Options()
        options.binary_location = minibrowser()
        options.add_argument("--automation")
        # Selenium 4.8's WebKitGTK driver takes its options only as desired
        # capabilities, which it calls deprecated.
        warnings.filterwarnings("ignore", category=DeprecationWarning, module="selenium")
        saved = dict(os.environ)
        # The driver starts MiniBrowser with its own environment.
        os.environ.update(self.env)
        try:
            self.driver = webdriver.WebKitGTK(
                executable_path=find("WebKitWebDriver", "LUMOVAR_WEBKIT_DRIVER"), options=options,
                desired_capabilities=options.to_capabilities(),
                service_log_path=os.path.join(self.profile, "..", f"webkit-driver-{time.monotonic_ns()}.log"))
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self.driver.set_script_timeout(60)
        self.driver.set_window_rect(0, 0, *self.window)
        self.origin = None

    def _x(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True, text=True).stdout

    def _windows(self):
        windows = self._x("search", "--onlyvisible", "--name", r"\[Automation\]").split()
        if not windows:
            raise AssertionError("no MiniBrowser window on the display")
        return windows

    def _calibrate(self):
        """Where the viewport lies on the screen: the mouse goes to a point
        of the browser's window and the page says where it saw it."""
        windows = self._windows()
        height = self.script("return innerHeight")
        for window in windows:
            geometry = self._x("getwindowgeometry", "--shell", window)
            g = dict(line.split("=", 1) for line in geometry.split())
            wx, wy, ww, wh = int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])
            # Inside the window, below any tool bar: its bottom middle.
            sx, sy = wx + ww // 2, wy + wh - min(height, wh) // 2
            # The pointer must move for the page to see it: a point, then
            # the one beside it.
            self.driver.execute_script(PROBE_MOVE)
            for dx in (0, 1, 0, 1):
                self.driver.execute_script("window.lumovarProbe = null;")
                self._x("mousemove", str(sx + dx), str(sy))
                seen, held = pagetest.poll(lambda: self.driver.execute_script("return window.lumovarProbe"),
                                           lambda p: p is not None and p[0] >= 0, 2, 0.05)
                if held:
                    self.origin = (sx + dx - seen[0], sy - seen[1])
                    return
        raise AssertionError("the page saw no X mouse event: the viewport's place on the screen is unknown")

    def get(self, url):
        super().get(url)
        self.origin = None

    def pointer(self, kind, x, y, button=0):
        if self.origin is None:
            self._calibrate()
        sx, sy = int(self.origin[0] + x), int(self.origin[1] + y)
        number = {0: "1", 1: "2", 2: "3"}[button]
        if kind == "move":
            self._x("mousemove", str(sx), str(sy))
        else:
            self._x("mousemove", str(sx), str(sy), "mousedown" if kind == "down" else "mouseup", number)

    def key(self, name, shift=False):
        # Real X key events (XTEST) go to the window that has X's focus:
        # with no window manager on this display, the browser's window
        # gets it here.
        self._x("windowfocus", "--sync", self._windows()[-1])
        keysym = key_of(name)[1]
        self._x("key", f"{SHIFT[1]}+{keysym}" if shift else keysym)

    def touch(self, kind, x, y):
        # Seen here: the driver's touch actions reach the page as a mouse
        # (pointerType "mouse", maxTouchPoints 0), and Xvfb has no touch
        # device to send real touches from.
        raise Unsupported("webkit: WebKitGTK under WebKitWebDriver delivers touch actions as mouse events and "
                          "Xvfb has no touch device, so the page never sees a finger")

    def console(self):
        # WebKitWebDriver hands out no console: the page's test hooks keep
        # it in the page (engine_test.py's console hook), read here.
        try:
            kept = self.script("return window.lumovarConsole || null")
        except Exception:
            kept = None
        if kept is not None:
            self.messages = [(level, text) for level, text in kept]
        return list(self.messages)

    def new_tab(self, url):
        super().new_tab(url)
        self.origin = None

    def restart(self):
        # Seen here: a session's IndexedDB, caches and service worker leave
        # nothing under XDG_DATA_HOME or XDG_CACHE_HOME.
        raise Unsupported("webkit: MiniBrowser under WebKitWebDriver (--automation) keeps the site's data in an "
                          "ephemeral session, so nothing survives a restart of the browser")

    def quit(self):
        try:
            if self.driver:
                try:
                    self.console()
                except Exception:
                    pass
                self.driver.quit()
        finally:
            self.driver = None
            self.x.close()


def cleanup(browser):
    """Quits browser, whatever state it is in; its profile goes."""
    try:
        browser.quit()
    finally:
        shutil.rmtree(browser.profile, ignore_errors=True)
