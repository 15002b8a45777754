// The page's side of the game: shows the pictures that the game's worker
// sends on the canvas, fitted to the screen (fit.js), and sends it the
// pointer's presses and moves (touch.js) and the keys (keys.js), with the
// focus mark over the picture (focus.js). Nothing here knows the game.
'use strict';
(function () {
  const WIDTH = 768;
  const HEIGHT = 512;
  const canvas = document.getElementById('lumovar');
  const status = document.getElementById('status');
  const loupe = LumovarLoupe.create(canvas, document.getElementById('loupe'));
  const focus = LumovarFocus.create(canvas, document.getElementById('focus'));
  const fitted = LumovarFit.start(canvas, document.getElementById('notes'), document.getElementById('turn'));
  let frames = 0;

  // A line on the page; one that replaces the game ends with a link that
  // starts it again.
  function say(text, fatal) {
    status.textContent = text;
    status.hidden = false;
    if (fatal || frames === 0) {
      canvas.hidden = true;
      const again = document.createElement('a');
      again.href = location.pathname + location.search;
      again.textContent = 'Start it again';
      status.append(' ', again);
    }
    fitted.notesChanged();
  }
  function fault(text) {
    console.error('Lumovar: ' + text);
    say('Lumovar: ' + text, true);
    keep();
  }


  const context = canvas.getContext('2d', {alpha: false});
  const isolated = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
  // WebAssembly's own exceptions and its SIMD (Chromium 95, Firefox 100,
  // Safari 16.4 and later): a module that uses both must validate, else the
  // program built without them plays, on one thread.
  const modern = (() => {
    try {
      return WebAssembly.validate(new Uint8Array([
        0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // a module
        0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // of one type: () -> v128
        0x03, 0x02, 0x01, 0x00,                          // one function of it
        0x0a, 0x1c, 0x01, 0x1a, 0x00,                    // whose code:
        0x06, 0x40, 0x01, 0x19, 0x01, 0x0b,              // try nop catch_all nop end
        0xfd, 0x0c, ...new Array(16).fill(0), 0x0b,      // v128.const 0, end
      ]));
    } catch (e) {
      return false;
    }
  })();
  document.body.dataset.compat = !modern;
  let worker = null;
  let stopped = false;
  let ready = false;
  // The page's folder, which names everything it keeps for the tab or the
  // site: two copies of the page on one site keep apart.
  const FOLDER = new URL('.', location.href).pathname;
  // What the player did before the program was up: sent to a worker that
  // starts anew, in the same order, when the threaded one cannot.
  let early = [];
  // The page's first picture may be the build's, while the program is on
  // its way: only when no kept game is taken up (the worker says so) and
  // the program has drawn nothing yet.
  const firstPicture = fetch('first-picture.bin')
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`HTTP ${r.status}`))))
      .then((b) => LumovarFirstPicture.decode(new Uint8Array(b)));
  firstPicture.catch((e) => console.warn(`Lumovar: the first picture waits for the game (${e.message}).`));
  let shown = false;  // a picture is on the canvas
  // An early picture, the build's first ('shown') or a kept game's
  // ('kept'), while the program is on its way.
  function showEarly(image, kind) {
    if (shown || stopped || !image || image.width !== WIDTH || image.height !== HEIGHT) return;
    shown = true;
    context.putImageData(image, 0, 0);
    performance.mark('lumovar-first-picture');
    canvas.dataset.early = kind;
    loupe.refresh();
  }

  // The slot this tab's game is kept in, remembered for the tab: a reload
  // comes back to it. Only a reload or a document that left it (a
  // navigation away) hands it on; a duplicated tab, which copies the tab's
  // memory while the first one plays on, starts as a new tab. (The
  // document before may say that it left only after this one has started.)
  const SLOT_KEY = 'lumovar-slot:' + FOLDER;
  let slot = 0;
  let own = 0;
  try {
    const remembered = JSON.parse(sessionStorage.getItem(SLOT_KEY) || 'null');
    const navigation = performance.getEntriesByType('navigation')[0];
    if (remembered && (remembered.left || (navigation && navigation.type === 'reload'))) own = remembered.slot;
    sessionStorage.removeItem(SLOT_KEY);
  } catch (e) {
    // No storage for the tab: a reload is a new tab.
  }
  function remember(left) {
    try {
      if (slot) sessionStorage.setItem(SLOT_KEY, JSON.stringify({slot: slot, left: left}));
    } catch (e) {
      // As above.
    }
  }
  addEventListener('pagehide', () => remember(true));
  addEventListener('pageshow', (e) => { if (e.persisted) remember(false); });

  // The kept game's picture before the program is there (kept-picture.js).
  // Each slot's last picture stays for the next visit, named by the kept
  // state it shows (storage.js's id and seq), kept whenever the page may
  // go: it is shown only when the worker is about to take up that very
  // state. The picture of a reload into isolation (isolate.js) is the
  // tab's, shown at once: that reload comes only once the game is kept.
  const PICTURES_KEY = 'lumovar-picture:' + FOLDER + '#';
  const RELOAD_KEY = 'lumovar-reload-picture:' + FOLDER;
  const RELOAD_MS = 10000;
  let ended = false;
  let showing = null;  // the kept state of the picture on the canvas
  // The canvas kept in the named storage; none where it refuses.
  function keepCanvas(shelf, key, tags) {
    try {
      LumovarKeptPicture.keep(self[shelf], key, context.getImageData(0, 0, WIDTH, HEIGHT), tags);
    } catch (e) {
      // No such storage: the program draws it.
    }
  }
  function keepPicture() {
    if (slot && showing && frames && !stopped && !ended) keepCanvas('localStorage', PICTURES_KEY + slot, showing);
  }
  addEventListener('pagehide', keepPicture);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') keepPicture();
  });
  const keepReloadPicture = () => keepCanvas('sessionStorage', RELOAD_KEY, {slot: slot, at: Date.now()});
  try {
    showEarly(LumovarKeptPicture.read(sessionStorage, RELOAD_KEY,
                                      (t) => own && t.slot === own && Math.abs(Date.now() - t.at) < RELOAD_MS),
              'kept');
    sessionStorage.removeItem(RELOAD_KEY);
  } catch (e) {
    // No storage for the tab.
  }
  // A setup carried across the reload into isolation (isolate.js): until a
  // game begins, what the game shows is the outcome of the player's events
  // alone (no tick has run, and a setup draws no random number), so the
  // events since the load, given again to the next load's program before
  // its first picture, bring back the very same setup.
  const SETUP_KEY = 'lumovar-reload-setup:' + FOLDER;
  const SETUP_EVENTS = 20000;  // a setup with more is not carried
  const SETUP_TYPES = ['move', 'down', 'up', 'key', 'close'];
  let replay = [];
  try {
    const carried = JSON.parse(sessionStorage.getItem(SETUP_KEY) || 'null');
    sessionStorage.removeItem(SETUP_KEY);
    if (carried && Math.abs(Date.now() - carried.at) < RELOAD_MS && Array.isArray(carried.events) &&
        carried.events.every((e) => e && SETUP_TYPES.includes(e.type))) replay = carried.events;
  } catch (e) {
    // No storage for the tab, or nothing carried.
  }
  const setupEvents = replay.slice();
  let setupLogged = true;  // every event since the load is in setupEvents

  // The games given up whose deletion the worker may not have written yet
  // ({slot, id}, see storage.js), for every tab and the next visit: the
  // next worker takes none of them up. Where localStorage refuses, the tab
  // keeps them; where both refuse, a reload at the wrong moment may take
  // one up again.
  const GIVEN_UP_KEY = 'lumovar-given-up:' + FOLDER;
  const SHELVES = ['localStorage', 'sessionStorage'];
  const MOST_GIVEN_UP = 32;
  const same = (a, b) => a.slot === b.slot && a.id === b.id;
  function givenUp() {
    const marks = [];
    for (const name of SHELVES) {
      try {
        for (const m of JSON.parse(self[name].getItem(GIVEN_UP_KEY) || '[]')) {
          const valid = m && Number.isInteger(m.slot) && typeof m.id === 'string';
          if (valid && !marks.some((k) => same(k, m))) marks.push({slot: m.slot, id: m.id});
        }
      } catch (e) {
        // None kept there, or no such storage.
      }
    }
    return marks;
  }
  function shelve(marks) {
    let kept = !marks.length;
    for (const name of SHELVES) {
      try {
        if (kept) {
          self[name].removeItem(GIVEN_UP_KEY);
        } else {
          self[name].setItem(GIVEN_UP_KEY, JSON.stringify(marks.slice(-MOST_GIVEN_UP)));
          kept = true;
        }
      } catch (e) {
        // The next one, if any, keeps them; none stay here out of date.
        try {
          self[name].removeItem(GIVEN_UP_KEY);
        } catch (e) {
          // No such storage.
        }
      }
    }
  }

  // The same game on one thread: the deepest levels think longer.
  const THREADS_START_MS = 5000;
  let threadsLate = 0;
  let threadsTried = 0;
  function oneThread(reason) {
    clearTimeout(threadsLate);
    console.warn(`Lumovar: the engine's threads could not start (${reason}); the game plays on one thread.`);
    document.body.dataset.noThreads = reason;
    worker.terminate();
    startWorker(false);
  }

  function startWorker(threads) {
    worker = new Worker('worker.js');
    worker.onerror = (e) => {
      e.preventDefault();
      if (frames > 0) stop(e.message || 'its worker failed');
      else fault(`the game could not start: ${e.message || 'its worker (worker.js) failed to load'}.`);
    };
    worker.onmessage = (message) => receive(message.data);
    worker.postMessage({type: 'start', threads: threads, slot: own, compat: !modern, givenUp: givenUp(),
                        replay: replay});
    for (const event of early) worker.postMessage(event);
  }
  function receive(m) {
    switch (m.type) {
      case 'frame':
        lastFrame = performance.now();
        context.putImageData(new ImageData(new Uint8ClampedArray(m.pixels), WIDTH, HEIGHT), 0, 0);
        showing = m.kept;
        if (++frames === 1 && !shown) performance.mark('lumovar-first-picture');
        shown = true;
        canvas.dataset.frames = frames;
        loupe.refresh();
        break;
      case 'move':
        performance.mark('lumovar-computer-move', {detail: m.ms});
        break;
      case 'cursor':
        canvas.style.cursor = m.cursor;
        break;
      case 'messages':
        LumovarSpeech.say(m.text);
        break;
      case 'fresh':
        firstPicture.then((image) => showEarly(image, 'shown'), () => {});
        break;
      case 'kept':
        try {
          showEarly(LumovarKeptPicture.read(localStorage, PICTURES_KEY + m.slot,
                                            (t) => t.id === m.id && t.seq === m.seq), 'kept');
        } catch (e) {
          // No localStorage.
        }
        break;
      case 'words':
        LumovarKeys.say(m.text);
        break;
      case 'focus':
        focus.show(m);
        break;
      case 'given-up':
        // At once: a reload may end the worker before it deletes the game.
        shelve(givenUp().filter((k) => !same(k, m)).concat({slot: m.slot, id: m.id}));
        break;
      case 'gone':
        shelve(givenUp().filter((k) => !same(k, m)));
        break;
      case 'leavable':
        if (answer) answer(m);
        answer = null;
        break;
      case 'slot':
        slot = m.slot;
        remember(false);
        break;
      case 'ready':
        ready = true;
        early = [];
        document.body.dataset.engineThreads = m.threads;
        document.body.dataset.program = m.program;
        keep();
        break;
      case 'no-threads':
        oneThread(m.reason);
        break;
      case 'threads-starting':
        // Its main waits for the engine's threads: a worker that never
        // answers would leave the page blank. The hang seen (Firefox under
        // load) passes with a new worker; a second one is the last.
        threadsLate = setTimeout(() => {
          const late = `they did not start within ${THREADS_START_MS / 1000} s`;
          if (threadsTried++ > 0) return oneThread(late);
          console.warn(`Lumovar: the engine's threads could not start (${late}); trying once more.`);
          worker.terminate();
          startWorker(true);
        }, THREADS_START_MS);
        break;
      case 'threads-started':
        clearTimeout(threadsLate);
        break;
      case 'stopped':
        stop(m.reason);
        break;
      case 'dropped':
        // The stopped game's kept copy is gone: the worker may go.
        clearTimeout(dropping);
        worker.terminate();
        break;
      case 'ended':
        end();
        break;
      case 'fault':
        console.error('Lumovar: ' + m.message);
        say('Lumovar: ' + m.message, false);
        keep();
        break;
    }
  }
  document.body.dataset.isolated = isolated;
  if (self.crossOriginIsolated === true && !isolated) {
    // Isolated, yet without shared memory (WebKitGTK): the engine's threads
    // cannot share the game's memory, so it plays on one thread.
    const reason = 'this browser has no SharedArrayBuffer';
    console.warn(`Lumovar: the engine's threads could not start (${reason}); the game plays on one thread.`);
    document.body.dataset.noThreads = reason;
  }
  // The program's files set out now, a round trip before its worker asks
  // for them (the names worker.js gives them): the worker's requests then
  // find them in the browser's cache.
  const program = !modern ? 'lumovar-web-compat' : isolated ? 'lumovar-web-threads' : 'lumovar-web';
  for (const name of [program + '.wasm', program + '.js', 'cell-font.ttf',
                      ...(isolated && modern ? [program + '.worker.js'] : [])])
    fetch(name).then((r) => r.arrayBuffer()).catch(() => {});
  startWorker(isolated && modern);

  // The game met an error while it played, in its worker or in a thread of
  // its engine: its picture stays, with a line that says so and starts it
  // again; the console says why. The worker drops the kept game and goes;
  // one that does not answer (its program stuck for good) is ended, and the
  // kept game dropped from here.
  let dropping = 0;
  function stop(reason) {
    if (stopped) return;
    stopped = true;
    worker.postMessage({type: 'stop', reason: reason});
    dropping = setTimeout(() => {
      worker.terminate();
      if (self.lumovarStorage) lumovarStorage.forget(slot);
    }, 3000);
    loupe.hide();
    focus.hide();
    canvas.style.cursor = 'default';
    document.body.dataset.stopped = reason;
    const line = document.getElementById('stopped');
    line.querySelector('a').href = location.pathname + location.search;
    line.hidden = false;
    fitted.notesChanged();
  }

  // Once the game is up, offline.js has the service worker keep a copy of
  // the page for playing without a network.
  // A page that failed, too, has loaded all it will: a newer build's worker
  // need not wait for it.
  let kept = false;
  function keep() {
    if (kept) return;
    kept = true;
    const script = document.createElement('script');
    script.src = 'offline.js';
    document.head.append(script);
    // The reload into isolation needs the service worker, which comes only
    // now: its script is none of the first load's.
    if (modern) {
      const isolate = document.createElement('script');
      isolate.src = 'isolate.js';
      isolate.onload = () => LumovarIsolate.watch(quiet, () => {
        remember(true);
        keepReloadPicture();
      });
      document.head.append(isolate);
    }
  }

  function end() {
    ended = true;
    worker.terminate();  // the game has closed: its memory and threads go
    loupe.hide();
    focus.hide();
    const notice = document.getElementById('ended');
    notice.querySelector('a').href = location.pathname + location.search;
    canvas.replaceWith(notice);
    notice.hidden = false;
    notice.focus();
  }

  // The page loads again into isolation (isolate.js) only where the next
  // load shows the same game, and the player will not miss a press: the
  // picture still for a while, the computer not thinking, no button held and
  // nothing pressed or moved for a while, or the page not seen; and the game
  // kept, or a setup whose events are all carried to the next load (none
  // for an untouched one).
  const QUIET_MS = 2000;
  const STILL_MS = 1000;
  let lastInput = -Infinity;
  let lastFrame = -Infinity;
  const held = new Set();  // the buttons the game holds down
  let answer = null;
  async function quiet() {
    const asked = performance.now();
    const calm = () => ready && slot !== 0 && !held.size && !stopped && !ended &&
        (document.visibilityState === 'hidden' ||
         (performance.now() - lastInput >= QUIET_MS && performance.now() - lastFrame >= STILL_MS &&
          ['', 'default'].includes(canvas.style.cursor)));
    if (!calm() || answer) return false;
    // A worker that is gone, or busy for long, answers nothing.
    const m = await new Promise((resolve) => {
      answer = resolve;
      worker.postMessage({type: 'leavable'});
      setTimeout(() => {
        if (answer === resolve) answer = null;
        resolve({});
      }, QUIET_MS);
    });
    if (!calm() || lastInput >= asked || lastFrame >= asked) return false;
    return !!m.kept || (!!m.still && !!m.fresh && carrySetup());
  }
  // Hands the setup's events to the next load; false where the tab's
  // storage does not take them all, and the page then waits for the game.
  function carrySetup() {
    if (!setupLogged) return false;
    try {
      sessionStorage.setItem(SETUP_KEY, JSON.stringify({at: Date.now(), events: setupEvents}));
      return true;
    } catch (e) {
      return false;
    }
  }

  const send = (type, fields) => {
    if (stopped) return;
    lastInput = performance.now();
    if (type === 'down') held.add(fields.button);
    else if (type === 'up') held.delete(fields.button);
    const event = Object.assign({type: type}, fields);
    if (!ready) early.push(event);
    if (setupLogged && setupEvents.length < SETUP_EVENTS) setupEvents.push(event);
    else setupLogged = false;
    worker.postMessage(event);
  };
  LumovarTouch.attach(canvas, loupe, send);
  LumovarKeys.attach(canvas, send);
})();
