// The pointer on the game's picture. A mouse acts as in the window: its
// presses and moves go to the game as they happen, the canvas keeping the
// pointer while a button is held. A finger or a pen aims first and presses
// when it lifts: while it rests, the game gets its moves (so hover marks
// follow it) and the loupe shows what it hides; lifting on the picture sends
// the last move, then the press and its release. Only the first finger
// counts; a second finger (a pinch) cancels its aim, and a touch the
// browser takes back presses nothing.
'use strict';
var LumovarTouch = (function () {
  // The DOM's button numbers (0 left, 1 middle, 2 right) and their flags in
  // `buttons`.
  const FLAG = {0: 1, 1: 4, 2: 2};

  // send(type, fields) posts one event to the game: 'move' {x, y},
  // 'down' / 'up' {button, x, y}.
  function attach(canvas, loupe, send) {
    const WIDTH = canvas.width;
    const HEIGHT = canvas.height;
    let lastX = null;
    let lastY = null;
    const held = new Set();  // the mouse buttons the game holds
    let touch = null;        // the finger or pen that counts: its pointer id
    let pinched = false;     // a second finger came: that one's lift presses nothing

    // Canvas pixels; outside the canvas too, negative ones included.
    function position(e) {
      const r = canvas.getBoundingClientRect();
      return [Math.floor((e.clientX - r.left) * WIDTH / r.width),
              Math.floor((e.clientY - r.top) * HEIGHT / r.height)];
    }
    function move(x, y) {
      if (x === lastX && y === lastY) return;
      lastX = x;
      lastY = y;
      send('move', {x: x, y: y});
    }
    // The game reads what lies under the pointer from its last move, so a
    // press always comes after a move to its place.
    function press(b, down, x, y) {
      move(x, y);
      if (down) held.add(b); else held.delete(b);
      send(down ? 'down' : 'up', {button: b, x: x, y: y});
    }
    // The game lets go of what it holds, where the pointer was last: a
    // cancelled gesture or a lost capture must not leave a button down.
    function releaseAll() {
      for (const b of Array.from(held)) press(b, false, lastX, lastY);
    }
    // Buttons the game holds that the event says are up (a release the
    // browser never reported) are let go first; but the event's own button.
    function reconcile(e) {
      for (const b of Array.from(held))
        if (b !== e.button && (e.buttons & FLAG[b]) === 0) press(b, false, lastX, lastY);
    }

    // ---- A mouse ----
    function mouseDown(e) {
      reconcile(e);
      if (!(e.button in FLAG)) return;
      canvas.setPointerCapture(e.pointerId);
      const [x, y] = position(e);
      press(e.button, true, x, y);
    }
    function mouseMove(e) {
      reconcile(e);
      const [x, y] = position(e);
      if (e.button in FLAG) {
        // Another button pressed or let go while one is held.
        press(e.button, (e.buttons & FLAG[e.button]) !== 0, x, y);
      } else {
        move(x, y);
      }
    }
    function mouseUp(e) {
      reconcile(e);
      if (!(e.button in FLAG)) return;
      const [x, y] = position(e);
      press(e.button, false, x, y);
    }

    // ---- A finger or a pen ----
    function aim(e) {
      const [x, y] = position(e);
      move(x, y);
      loupe.show(x, y, e.clientX, e.clientY);
      return [x, y];
    }
    function touchDown(e) {
      if (touch !== null && e.pointerId !== touch) {
        // A second finger: a pinch or a zoom, not a placement.
        pinched = true;
        loupe.hide();
        return;
      }
      if (touch !== null || !e.isPrimary) return;  // a palm, a finger left over from a pinch
      touch = e.pointerId;
      pinched = false;
      canvas.setPointerCapture(e.pointerId);
      aim(e);
    }
    function touchLift(e, cancelled) {
      if (e.pointerId !== touch) return;
      touch = null;
      loupe.hide();
      if (cancelled || pinched) return;
      const [x, y] = position(e);
      move(x, y);
      // Lifted off the picture: the finger changed its mind.
      if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) return;
      send('down', {button: 0, x: x, y: y});
      send('up', {button: 0, x: x, y: y});
    }

    const mouse = (e) => e.pointerType === 'mouse';
    canvas.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (mouse(e)) mouseDown(e); else touchDown(e);
    });
    canvas.addEventListener('pointermove', (e) => {
      if (mouse(e)) mouseMove(e);
      else if (e.pointerId === touch && !pinched) aim(e);
    });
    canvas.addEventListener('pointerup', (e) => {
      if (mouse(e)) mouseUp(e); else touchLift(e, false);
    });
    // The browser took the gesture, or the canvas lost the pointer.
    const cancel = (e) => {
      if (mouse(e)) releaseAll(); else touchLift(e, true);
    };
    canvas.addEventListener('pointercancel', cancel);
    canvas.addEventListener('lostpointercapture', cancel);
    // A mouse that the canvas no longer holds: a button let go elsewhere
    // is let go in the game too (not every browser says that the capture
    // was lost).
    const elsewhere = (e) => {
      if (!mouse(e) || e.target === canvas) return;
      for (const b of Array.from(held))
        if ((e.buttons & FLAG[b]) === 0) press(b, false, lastX, lastY);
    };
    window.addEventListener('pointermove', elsewhere);
    window.addEventListener('pointerup', elsewhere);
    // The right button is the game's, and the middle one does nothing; no
    // menu, selection or callout comes from a long press either.
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    canvas.addEventListener('mousedown', (e) => { if (e.button === 1) e.preventDefault(); });
    // Safari's own pinch gestures, which touch-action alone does not stop
    // there.
    document.addEventListener('gesturestart', (e) => e.preventDefault());
  }

  return {attach: attach};
})();
