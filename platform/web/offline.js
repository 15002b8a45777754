// Run by the page once its program runs: registers the service worker (sw.js),
// which keeps the page for playing without a network and isolates it from its
// next load on, and tells it, and any newer worker that comes while the page
// is open, that this page has loaded every file it will load. A new build's
// worker takes over only when no page is still loading, and an active one
// then fetches the files a page may yet need offline.
'use strict';
(function () {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  function tell(registration) {
    for (const worker of [registration.installing, registration.waiting, registration.active])
      if (worker) worker.postMessage('loaded');
  }
  navigator.serviceWorker.register('sw.js').then((registration) => {
    document.body.dataset.serviceWorker = 'registered';
    tell(registration);
    registration.addEventListener('updatefound', () => tell(registration));
    // The first worker is told again once it is active: then it fetches
    // what this build loads only when asked (see sw.js).
    navigator.serviceWorker.ready.then(tell);
  }, (e) => console.warn('Lumovar: the page cannot be kept for playing offline: ' + e.message));
})();
