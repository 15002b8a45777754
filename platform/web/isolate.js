// The engine's threads from the first game on a host that does not isolate
// the page: the service worker (sw.js) answers the page with the headers
// that do, but only from the next load on. Once it is active, the page loads
// again by itself at a quiet moment: while the game waits for the player,
// who has not touched it for a while, or while the page is not seen. The
// game is kept across the reload and taken up at once, or a setup carried
// as the player's events, its picture shown before the program is there
// (page.js), so the player sees the same game.
//   LumovarIsolate.watch(quiet, leaving): quiet() says (or promises) whether
//   now is such a moment; leaving() runs just before the reload, which the
//   new document may begin before this one hears that it is left.
// A tab tries once: where the reload brings no isolation (or the browser no
// shared memory), it plays on one thread as before.
// document.body.dataset.isolation: 'waiting' for the moment, 'reloaded'
// (isolated by the reload), 'refused' (the reload did not isolate it).
'use strict';
const LumovarIsolate = (() => {
  const TRIED_KEY = 'lumovar-isolation-tried:' + new URL('.', location.href).pathname;
  const EVERY_MS = 250;

  function tried() {
    try {
      return sessionStorage.getItem(TRIED_KEY) !== null;
    } catch (e) {
      return true;  // no mark would survive the reload: never try
    }
  }

  function watch(quiet, leaving) {
    const body = document.body.dataset;
    if (self.crossOriginIsolated === true) {
      if (tried()) body.isolation = 'reloaded';
      return;
    }
    if (tried()) {
      body.isolation = 'refused';
      return;
    }
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.ready.then(() => {
      body.isolation = 'waiting';
      const look = async () => {
        if (!await quiet()) return setTimeout(look, EVERY_MS);
        try {
          sessionStorage.setItem(TRIED_KEY, String(Date.now()));
        } catch (e) {
          return;
        }
        leaving();
        location.reload();
      };
      look();
    });
  }
  return {watch: watch};
})();
