// Keeps the game of this page across a reload, a closed tab, a tab the
// browser threw away and a restart of the browser, in IndexedDB (which the
// game's worker reaches). worker.js loads it and calls lumovarStorage.
//
// The database is named after the page's folder, so that two copies of the
// page on one site keep apart. It holds a few slots, each one whole game
// (the program's bytes, see game/snapshot.h) with when it was kept. A tab
// holds a Web Lock on the slot it plays in for as long as it is open: a new
// tab takes up the most recent kept game that no other tab plays, or else
// starts a game of its own in a free slot. So two tabs never write into one
// game, and every write replaces one whole game in one transaction.
//
// Without storage (refused, full, a private window that has none) the page
// plays as before; the console says once that the game cannot be kept.
'use strict';

self.lumovarStorage = (() => {
  const SLOTS = 8;
  const folder = new URL('.', self.location.href).pathname;
  const NAME = 'lumovar-games:' + folder;
  const STORE = 'games';
  // How long a new page waits for the lock of the game it would take up
  // when that lock is still held: on a reload the page before lets go of it
  // only as its worker ends.
  const WAIT_MS = 1000;

  let db = null;      // open database, once a slot is ours
  let slot = 0;       // the slot this tab plays in
  let writing = false;
  let next;           // {bytes, said} to write next, null to drop the game, undefined for nothing
  let warned = false;
  let opened = null;  // the promise of the kept game to take up

  function warn(why) {
    if (warned) return;
    warned = true;
    console.warn(`Lumovar: this game cannot be kept across a reload (${why}).`);
  }

  function done(request) {
    return new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  function openDatabase() {
    const request = indexedDB.open(NAME, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    return done(request);
  }

  // A slot's stored value as a kept game: {slot, savedAt, bytes, said}.
  function record(slot, value) {
    return {slot: slot, savedAt: value && value.savedAt, bytes: value && value.bytes, said: value && value.said};
  }

  // The kept games, the most recent first.
  async function games() {
    const store = db.transaction(STORE, 'readonly').objectStore(STORE);
    const [keys, values] = await Promise.all([done(store.getAllKeys()), done(store.getAll())]);
    return keys.map((key, i) => record(key, values[i]))
        .filter((g) => Number.isInteger(g.slot))
        .sort((a, b) => (b.savedAt || 0) - (a.savedAt || 0));
  }

  // The slot's game as it is now that its lock is ours: the tab that held
  // it may have kept a later one (or given it up) until it let go.
  async function latest(number) {
    const value = await done(db.transaction(STORE, 'readonly').objectStore(STORE).get(number));
    return value ? record(number, value) : null;
  }

  // Takes the slot's lock if it is free and holds it until this worker
  // ends; whether it was granted.
  function lock(number) {
    return new Promise((resolve) => {
      navigator.locks.request(`${NAME}#${number}`, {ifAvailable: true}, (granted) => {
        resolve(!!granted);
        return granted ? new Promise(() => {}) : null;
      }).catch(() => resolve(false));
    });
  }

  // The first of the games whose lock comes free within ms, held; null
  // when none does. A lock granted after the first is let go at once.
  function firstFreed(games, ms) {
    return new Promise((resolve) => {
      let chosen = null;
      let waiting = games.length;
      const over = () => {
        if (--waiting === 0 && !chosen) resolve(null);
      };
      if (!waiting) resolve(null);
      for (const g of games) {
        navigator.locks.request(`${NAME}#${g.slot}`, {signal: AbortSignal.timeout(ms)}, () => {
          if (chosen) return null;
          chosen = g;
          resolve(g);
          return new Promise(() => {});
        }).then(over, over);
      }
    });
  }

  async function claim() {
    try {
      if (typeof indexedDB === 'undefined') throw new Error('no IndexedDB');
      db = await openDatabase();
    } catch (e) {
      db = null;
      warn(e && e.message || String(e));
      return null;
    }
    try {
      const kept = await games();
      if (!navigator.locks) {
        // No locks to tell tabs apart: one slot, the last writer's game.
        slot = 1;
        return kept.find((g) => g.slot === 1) || null;
      }
      for (const g of kept)
        if (await lock(g.slot)) return (slot = g.slot, await latest(g.slot));
      const freed = await firstFreed(kept, WAIT_MS);
      if (freed) return (slot = freed.slot, await latest(freed.slot));
      for (let n = 1; n <= SLOTS; ++n)
        if (!kept.some((g) => g.slot === n) && await lock(n)) return (slot = n, null);
      db = null;
      warn('every slot is taken by another tab of this page');
    } catch (e) {
      db = null;
      warn(e && e.message || String(e));
    }
    return null;
  }

  // One transaction at a time; a newer game replaces one still waiting.
  function pump() {
    if (writing || next === undefined || !db) return;
    const kept = next;
    next = undefined;
    writing = true;
    const finish = () => {
      writing = false;
      pump();
    };
    try {
      const tx = db.transaction(STORE, 'readwrite');
      const store = tx.objectStore(STORE);
      if (kept) store.put({savedAt: Date.now(), bytes: kept.bytes, said: kept.said}, slot);
      else store.delete(slot);
      tx.oncomplete = finish;
      tx.onabort = () => {
        warn(tx.error ? tx.error.name + ': ' + tx.error.message : 'the write was aborted');
        finish();
      };
      // At once: a long search may follow this handler.
      if (tx.commit) tx.commit();
    } catch (e) {
      warn(e && e.message || String(e));
      finish();
    }
  }

  return {
    // Starts looking for a kept game; early, while the program loads.
    open() {
      if (!opened) opened = claim();
      return opened;
    },

    // Before the first picture: takes up the kept game, if there is one.
    // Whatever goes wrong here, the page goes on with a new game.
    async takeUp(game) {
      const kept = await this.open();
      if (!kept) return;
      let why = null;
      try {
        const bytes = kept.bytes instanceof Uint8Array ? kept.bytes : new Uint8Array(kept.bytes || 0);
        const buffer = game._lumovar_restore_buffer(bytes.length);
        game.HEAPU8.set(bytes, buffer);
        const refusal = game._lumovar_restore(bytes.length);
        if (refusal) {
          const heap = game.HEAPU8;
          let end = refusal;
          while (heap[end]) ++end;
          why = new TextDecoder().decode(heap.slice(refusal, end));
        } else if (typeof kept.said === 'string') {
          // What its message area said, for the page's text of it.
          const said = new TextEncoder().encode(kept.said);
          game.HEAPU8.set(said, game._lumovar_restore_buffer(said.length));
          game._lumovar_restore_messages(said.length);
        }
      } catch (e) {
        why = e && e.message || String(e);
      }
      if (why !== null) {
        console.warn(`Lumovar: the kept game could not be taken up (${why}); a new game starts.`);
        next = null;
      }
      pump();
    },

    // After every handler: the game's bytes when they changed, or its end,
    // with what its message area says.
    keep(game, said) {
      if (!db) return;
      const n = game._lumovar_keep();
      if (n === 0) return;
      next = n > 0 ? {bytes: game.HEAPU8.slice(game._lumovar_kept(), game._lumovar_kept() + n), said: said} : null;
      pump();
    },

    // The game met an error: it is not taken up again.
    drop() {
      if (!db) return;
      next = null;
      pump();
    },
  };
})();
