// The game's messages as text, for a screen reader: each line of the
// message area in a polite live region, read out when it changes. A line
// that begins with "@" and a player's digit shows that player's swatch on
// the screen; here it begins with the player's colour.
'use strict';
var LumovarSpeech = (function () {
  const SWATCH = {'0': 'Empty', '1': 'Blue', '2': 'Red'};

  // The text a reader gets for one line of the message area.
  function line(text) {
    if (text.length >= 2 && text[0] === '@' && text[1] in SWATCH) return `${SWATCH[text[1]]}: ${text.slice(2)}`;
    return text;
  }

  function say(text) {
    const region = document.getElementById('said');
    const lines = text ? text.split('\n') : [];
    while (region.firstChild) region.removeChild(region.firstChild);
    for (const t of lines) {
      const p = document.createElement('p');
      p.textContent = line(t);
      region.appendChild(p);
    }
  }

  return {say: say, line: line};
})();
