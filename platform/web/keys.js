// The keys on the game's canvas: each key that plays goes to the game, which
// moves its pointer to a target and presses there as the mouse would, and
// what the game says of it goes to a polite live region of its own, apart
// from the message area's (speech.js). Keys with Ctrl, Alt or Meta stay the
// browser's.
'use strict';
var LumovarKeys = (function () {
  // The game's numbers for what a key asks for (platform/keyboard.h's Key).
  const KEYS = {ArrowLeft: 0, ArrowRight: 1, ArrowUp: 2, ArrowDown: 3, Tab: 4, Enter: 6, ' ': 6,
                Escape: 7, s: 8, S: 8, b: 9, B: 9};
  const PREVIOUS_GROUP = 5;

  // send(type, fields) posts one event to the game: 'key' {key}.
  function attach(canvas, send) {
    canvas.addEventListener('keydown', (e) => {
      // WebKitGTK names Shift+Tab (X's ISO_Left_Tab) "Unidentified"; its
      // code is still the Tab key's.
      const key = e.key === 'Unidentified' && e.code === 'Tab' ? 'Tab' : e.key;
      if (e.ctrlKey || e.altKey || e.metaKey || !(key in KEYS)) return;
      e.preventDefault();
      // A held key repeats at the system's rate, each repeat a key of its own.
      send('key', {key: key === 'Tab' && e.shiftKey ? PREVIOUS_GROUP : KEYS[key]});
    });
  }

  // Says text in the region, as a new paragraph, so that the same words
  // said twice are read twice.
  function say(text) {
    const region = document.getElementById('keys');
    const p = document.createElement('p');
    p.textContent = text;
    region.replaceChildren(p);
    region.dataset.said = Number(region.dataset.said || 0) + 1;
  }

  return {attach: attach, say: say};
})();
