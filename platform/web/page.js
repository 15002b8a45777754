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
  let worker = null;
  let stopped = false;

  // The slot this tab's game is kept in, remembered for the tab: a reload
  // comes back to it. Only a reload or a document that left it (a
  // navigation away) hands it on; a duplicated tab, which copies the tab's
  // memory while the first one plays on, starts as a new tab. (The
  // document before may say that it left only after this one has started.)
  const SLOT_KEY = 'lumovar-slot:' + new URL('.', location.href).pathname;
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

  function startWorker(threads) {
    worker = new Worker('worker.js');
    worker.onerror = (e) => {
      e.preventDefault();
      if (frames > 0) stop(e.message || 'its worker failed');
      else fault(`the game could not start: ${e.message || 'its worker (worker.js) failed to load'}.`);
    };
    worker.onmessage = (message) => receive(message.data);
    worker.postMessage({type: 'start', threads: threads, slot: own});
  }
  function receive(m) {
    switch (m.type) {
      case 'frame':
        context.putImageData(new ImageData(new Uint8ClampedArray(m.pixels), WIDTH, HEIGHT), 0, 0);
        if (++frames === 1) performance.mark('lumovar-first-picture');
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
      case 'words':
        LumovarKeys.say(m.text);
        break;
      case 'focus':
        focus.show(m);
        break;
      case 'slot':
        slot = m.slot;
        remember(false);
        break;
      case 'ready':
        document.body.dataset.engineThreads = m.threads;
        document.body.dataset.program = m.program;
        keep();
        break;
      case 'no-threads':
        // The same game on one thread: the deepest levels think longer.
        console.warn(`Lumovar: the engine's threads could not start (${m.reason}); the game plays on one thread.`);
        document.body.dataset.noThreads = m.reason;
        worker.terminate();
        startWorker(false);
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
  startWorker(isolated);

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
  }

  function end() {
    worker.terminate();  // the game has closed: its memory and threads go
    loupe.hide();
    focus.hide();
    const notice = document.getElementById('ended');
    notice.querySelector('a').href = location.pathname + location.search;
    canvas.replaceWith(notice);
    notice.hidden = false;
    notice.focus();
  }

  const send = (type, fields) => {
    if (!stopped) worker.postMessage(Object.assign({type: type}, fields));
  };
  LumovarTouch.attach(canvas, loupe, send);
  LumovarKeys.attach(canvas, send);
})();
