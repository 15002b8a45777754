// The page's side of the game: shows the pictures that the game's worker
// sends on the canvas, one canvas pixel to a whole number of screen pixels,
// and sends it the pointer's presses and moves. Nothing here knows the game.
'use strict';
(function () {
  const WIDTH = 768;
  const HEIGHT = 512;
  const canvas = document.getElementById('lumovar');
  const status = document.getElementById('status');
  let frames = 0;

  function say(text, fatal) {
    status.textContent = text;
    status.hidden = false;
    if (fatal || frames === 0) canvas.hidden = true;
  }
  function fault(text) {
    console.error('Lumovar: ' + text);
    say('Lumovar: ' + text, true);
  }

  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    fault('this browser cannot run the game: it has no WebAssembly or no Web Workers.');
    return;
  }

  // Whole screen pixels per canvas pixel, never smoothed: at a fractional
  // device pixel ratio the canvas keeps the whole part of it.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(ratio)) / ratio;
    canvas.style.width = WIDTH * scale + 'px';
    canvas.style.height = HEIGHT * scale + 'px';
    window.matchMedia(`(resolution: ${ratio}dppx)`).addEventListener('change', fit, {once: true});
  }
  fit();

  const context = canvas.getContext('2d', {alpha: false});
  const isolated = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
  const worker = new Worker('worker.js');
  worker.onerror = (e) => {
    e.preventDefault();
    fault(`the game could not start: ${e.message || 'its worker (worker.js) failed to load'}.`);
  };
  worker.onmessage = (message) => {
    const m = message.data;
    switch (m.type) {
      case 'frame':
        context.putImageData(new ImageData(new Uint8ClampedArray(m.pixels), WIDTH, HEIGHT), 0, 0);
        if (++frames === 1) performance.mark('lumovar-first-picture');
        canvas.dataset.frames = frames;
        break;
      case 'move':
        performance.mark('lumovar-computer-move', {detail: m.ms});
        break;
      case 'cursor':
        canvas.style.cursor = m.cursor;
        break;
      case 'ready':
        document.body.dataset.engineThreads = m.threads;
        document.body.dataset.program = m.program;
        keep();
        break;
      case 'ended':
        end();
        break;
      case 'fault':
        console.error('Lumovar: ' + m.message);
        say('Lumovar: ' + m.message, false);
        break;
    }
  };
  document.body.dataset.isolated = isolated;
  worker.postMessage({type: 'start', threads: isolated});

  // Once the game is up, offline.js has the service worker keep a copy of
  // the page for playing without a network.
  function keep() {
    const script = document.createElement('script');
    script.src = 'offline.js';
    document.head.append(script);
  }

  function end() {
    worker.terminate();  // the game has closed: its memory and threads go
    const notice = document.getElementById('ended');
    notice.querySelector('a').href = location.pathname + location.search;
    canvas.replaceWith(notice);
    notice.hidden = false;
  }

  // Pointer positions in canvas pixels; while a button is held the canvas
  // keeps the pointer, so they may lie outside it, negative ones too.
  let lastX = null;
  let lastY = null;
  function position(e) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * WIDTH / r.width),
            Math.floor((e.clientY - r.top) * HEIGHT / r.height)];
  }
  function move(x, y) {
    if (x === lastX && y === lastY) return;
    lastX = x;
    lastY = y;
    worker.postMessage({type: 'move', x: x, y: y});
  }
  // A touch or a pen acts as the left button; a mouse's buttons are those of
  // the DOM (0 left, 1 middle, 2 right) and its button flags.
  const FLAG = {0: 1, 1: 4, 2: 2};
  function button(e) { return e.pointerType === 'mouse' ? e.button : 0; }
  function press(e, down) {
    const b = button(e);
    if (!(b in FLAG)) return;
    const [x, y] = position(e);
    // The game reads what lies under the pointer from its last move: a tap
    // comes without one.
    move(x, y);
    worker.postMessage({type: down ? 'down' : 'up', button: b, x: x, y: y});
  }
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    press(e, true);
  });
  canvas.addEventListener('pointerup', (e) => press(e, false));
  canvas.addEventListener('pointercancel', (e) => press(e, false));
  canvas.addEventListener('pointermove', (e) => {
    if (e.button >= 0 && e.pointerType === 'mouse') {
      // Another button pressed or let go while one is held.
      press(e, (e.buttons & FLAG[e.button]) !== 0);
      return;
    }
    const [x, y] = position(e);
    move(x, y);
  });
  // The right button is the game's, and the middle one does nothing.
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('mousedown', (e) => { if (e.button === 1) e.preventDefault(); });
})();
