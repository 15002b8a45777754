// Keeps the game of this page across a reload, a closed tab, a tab the
// browser threw away and a restart of the browser, in IndexedDB (which the
// game's worker reaches). worker.js loads it and calls lumovarStorage; the
// page loads it too, to let go of a game its worker could not drop.
//
// The database is named after the page's folder, so that two copies of the
// page on one site keep apart. It holds a few slots, each one whole game
// (the program's bytes, see game/snapshot.h) with when it was kept. A tab
// holds a Web Lock on the slot it plays in for as long as it is open. A tab
// that reloads comes back to its own slot (the page remembers it for the
// tab); a new tab takes up the most recent kept game that no other tab
// plays, or else starts a game of its own in a free slot. So two tabs never
// write into one game, and every write replaces one whole game in one
// transaction. A kept game this program cannot read stays where it is, for
// a page of the build that kept it.
//
// Each game is kept under an id of its own, and each state of it under a
// number one more than the one before (seq), which names the picture of
// that state for the page (page.js). A game given up (its end, an
// error) is told to the page at once, by slot and id, before its deletion
// is written: a reload may end this worker while a save still holds the
// deletion back. The page hands what it was told to the next load's worker,
// which never takes up a kept game of such an id (a newer game in its slot
// has another) but deletes it, and tells the page once that is written.
//
// Without storage (refused, full, a private window that has none, one that
// does not answer) the page plays as before; the console says once that
// the game cannot be kept, and why.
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
  // How long a reloaded tab waits for its own slot: the page before's
  // worker may run on a while in a long search.
  const OWN_WAIT_MS = 4000;
  // Whatever the storage does, the game starts within this, without
  // keeping if it must.
  const START_MS = 5000;
  // How long a closing game waits for its last write.
  const SETTLE_MS = 3000;

  let db = null;        // open database, once a slot is ours
  let slot = 0;         // the slot this tab plays in, 0 for none
  let release = null;   // lets go of that slot's lock
  let writing = false;
  let next;             // {bytes, said} to write next, null to drop the game, undefined for nothing
  let warned = false;
  let opened = null;    // the promise of the kept game to take up
  let abandoned = false;  // the start went on without storage
  let blocked = false;  // the database waited for another tab to close it
  let settling = [];    // called once nothing is written or waiting
  let id = null;        // the id of the game this tab keeps, null before its first write
  let seq = 0;          // the number of the state last handed over
  let givenUp = [];     // {slot, id} of games given up, as the page was told
  let gone = [];        // those of this slot: told as gone by the next write into it
  let toPage = () => {};  // tells the page {type: 'given-up' or 'gone', slot, id}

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

  // The open database; it closes when a newer page needs to change it, so
  // that its upgrade waits for no tab of this one.
  function openDatabase() {
    const request = indexedDB.open(NAME, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onblocked = () => { blocked = true; };
    return done(request).then((opened) => {
      opened.onversionchange = () => {
        opened.close();
        if (db === opened) db = null;
        warn('a newer page of this game took over its storage');
      };
      opened.onclose = () => {
        if (db === opened) db = null;
      };
      return opened;
    });
  }

  // A slot's stored value as a kept game: {slot, id, seq, savedAt, bytes,
  // said}. One kept without an id goes by when it was kept; one without a
  // number has 0.
  function record(slot, value) {
    return {slot: slot, id: value && (typeof value.id === 'string' ? value.id : `kept-${value.savedAt}`),
            seq: value && Number.isSafeInteger(value.seq) ? value.seq : 0,
            savedAt: value && value.savedAt, bytes: value && value.bytes, said: value && value.said};
  }

  // A new game's id: unique enough that no other game of this page has it.
  function newId() {
    const random = new Uint32Array(2);
    if (self.crypto && crypto.getRandomValues) crypto.getRandomValues(random);
    else random.forEach((_, i) => { random[i] = Math.random() * 2 ** 32; });
    return Date.now().toString(36) + '-' + Array.from(random, (n) => n.toString(36)).join('-');
  }

  function isGivenUp(g, marks = givenUp) {
    return marks.some((m) => m && m.slot === g.slot && m.id === g.id);
  }

  // The kept games, the most recent first.
  async function games(base) {
    const store = base.transaction(STORE, 'readonly').objectStore(STORE);
    const [keys, values] = await Promise.all([done(store.getAllKeys()), done(store.getAll())]);
    return keys.map((key, i) => record(key, values[i]))
        .filter((g) => Number.isInteger(g.slot))
        .sort((a, b) => (b.savedAt || 0) - (a.savedAt || 0));
  }

  // The slot's game as it is now that its lock is ours: the tab that held
  // it may have kept a later one (or given it up) until it let go. One
  // given up is not taken up: its deletion is written now. Given up games
  // of the slot that it does not hold are gone already.
  async function latest(base, number) {
    const value = await done(base.transaction(STORE, 'readonly').objectStore(STORE).get(number));
    const kept = value ? record(number, value) : null;
    let left = null;
    for (const m of givenUp.filter((m) => m.slot === number)) {
      if (kept && m.id === kept.id) left = m;
      else toPage({type: 'gone', slot: m.slot, id: m.id});
    }
    givenUp = givenUp.filter((m) => m.slot !== number);
    if (!left) return kept;
    gone.push(left);
    next = null;
    pump();
    return null;
  }

  // The slot's lock, held until let go or this worker ends: the function
  // that lets go, or null when it was not granted within ms (0: free now).
  function lock(number, ms) {
    return new Promise((resolve) => {
      const options = {};
      let timer = 0;
      if (ms > 0) {
        // A timer and a controller: AbortSignal.timeout is newer than some
        // browsers that have locks.
        const controller = new AbortController();
        options.signal = controller.signal;
        timer = setTimeout(() => controller.abort(), ms);
      } else {
        options.ifAvailable = true;
      }
      navigator.locks.request(`${NAME}#${number}`, options, (granted) => {
        clearTimeout(timer);
        if (!granted) {
          resolve(null);
          return null;
        }
        return new Promise((letGo) => resolve(letGo));
      }).catch(() => {
        clearTimeout(timer);
        resolve(null);
      });
    });
  }

  // The first of the games whose lock comes free within ms, held:
  // {game, letGo}, or null when none does. A lock granted after the first
  // is let go at once.
  function firstFreed(list, ms) {
    return new Promise((resolve) => {
      let chosen = null;
      let waiting = list.length;
      if (!waiting) resolve(null);
      for (const g of list) {
        lock(g.slot, ms).then((letGo) => {
          if (letGo && !chosen) {
            chosen = {game: g, letGo: letGo};
            resolve(chosen);
          } else if (letGo) {
            letGo();
          }
          if (--waiting === 0 && !chosen) resolve(null);
        });
      }
    });
  }

  // Holds the slot from now on (whatever held it before is let go), unless
  // the start went on without storage meanwhile.
  function hold(number, letGo) {
    if (abandoned) {
      letGo();
      return false;
    }
    if (release) release();
    slot = number;
    release = letGo;
    return true;
  }

  // A free slot of the database's (or one whose game was given up), held;
  // whether one was.
  async function freeSlot(base, taken) {
    const kept = await games(base);
    for (let n = 1; n <= SLOTS; ++n) {
      if (kept.some((g) => g.slot === n && !isGivenUp(g)) || taken.includes(n)) continue;
      const letGo = await lock(n, 0);
      if (letGo && hold(n, letGo)) {
        await latest(base, n);
        return true;
      }
      if (letGo) return false;
    }
    return false;
  }

  // own: the slot this tab played in before a reload, or 0.
  async function claim(own) {
    if (typeof indexedDB === 'undefined') throw new Error('no IndexedDB');
    const base = await openDatabase();
    if (abandoned) {
      base.close();
      return null;
    }
    db = base;
    if (!navigator.locks) {
      // No locks to tell tabs apart: one slot, the last writer's game.
      slot = 1;
      return await latest(base, 1);
    }
    if (own) {
      // This tab's own game, once the page before lets go of it; no other
      // game meanwhile.
      const letGo = await lock(own, OWN_WAIT_MS);
      if (letGo) return hold(own, letGo) ? await latest(base, own) : null;
      console.warn(`Lumovar: this tab's kept game is still held by the page before it; a new game starts.`);
    }
    const kept = (await games(base)).filter((g) => g.slot !== own && !isGivenUp(g));
    for (const g of kept) {
      const letGo = await lock(g.slot, 0);
      if (letGo) return hold(g.slot, letGo) ? await latest(base, g.slot) : null;
    }
    const freed = await firstFreed(kept, WAIT_MS);
    if (freed) return hold(freed.game.slot, freed.letGo) ? await latest(base, freed.game.slot) : null;
    if (await freeSlot(base, own ? [own] : [])) return null;
    throw new Error('every slot is taken by another tab of this page');
  }

  // Without storage from now on: what this tab held goes.
  function giveUp(why) {
    abandoned = true;
    if (release) release();
    release = null;
    slot = 0;
    if (db) db.close();
    db = null;
    warn(why);
  }

  // claim, bounded: a storage that does not answer costs seconds only.
  function bounded(own) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        giveUp(`the browser's storage did not answer within ${START_MS / 1000} s` +
               (blocked ? ', held by another tab of this page' : ''));
        resolve(null);
      }, START_MS);
      claim(own).then((kept) => {
        clearTimeout(timer);
        resolve(abandoned ? null : kept);
      }, (e) => {
        clearTimeout(timer);
        if (!abandoned) giveUp(e && e.message || String(e));
        resolve(null);
      });
    });
  }

  // Whatever the game handed over is written or given up.
  function settle() {
    if (writing || (next !== undefined && db)) return;
    const waiting = settling;
    settling = [];
    for (const resolve of waiting) resolve();
  }

  // One transaction at a time; a newer game replaces one still waiting.
  function pump() {
    if (writing || next === undefined || !db) {
      settle();
      return;
    }
    const kept = next;
    next = undefined;
    // The games given up before this write: it replaces them (a write
    // under way may still be one of theirs).
    const replaced = gone;
    gone = [];
    writing = true;
    const finish = (written) => {
      writing = false;
      if (written) for (const m of replaced) toPage({type: 'gone', slot: m.slot, id: m.id});
      else gone = replaced.concat(gone);
      pump();
    };
    try {
      const tx = db.transaction(STORE, 'readwrite');
      const store = tx.objectStore(STORE);
      if (kept) store.put({id: kept.id, seq: kept.seq, savedAt: Date.now(), bytes: kept.bytes, said: kept.said}, slot);
      else store.delete(slot);
      tx.oncomplete = () => finish(true);
      tx.onabort = () => {
        warn(tx.error ? tx.error.name + ': ' + tx.error.message : 'the write was aborted');
        finish(false);
      };
      // At once: a long search may follow this handler.
      if (tx.commit) tx.commit();
    } catch (e) {
      warn(e && e.message || String(e));
      finish(false);
    }
  }

  // The game goes: the page hears of it before its deletion is written.
  function forgetGame() {
    if (id) {
      gone.push({slot: slot, id: id});
      toPage({type: 'given-up', slot: slot, id: id});
    }
    id = null;
    seq = 0;
    next = null;
    pump();
  }

  // Restores kept into the program: null when it was taken up, else why not.
  function restore(game, kept) {
    try {
      const bytes = kept.bytes instanceof Uint8Array ? kept.bytes : new Uint8Array(kept.bytes || 0);
      const buffer = game._lumovar_restore_buffer(bytes.length);
      game.HEAPU8.set(bytes, buffer);
      const refusal = game._lumovar_restore(bytes.length);
      if (refusal) {
        const heap = game.HEAPU8;
        let end = refusal;
        while (heap[end]) ++end;
        return new TextDecoder().decode(heap.slice(refusal, end));
      }
      if (typeof kept.said === 'string') {
        // What its message area said, for the page's text of it.
        const said = new TextEncoder().encode(kept.said);
        game.HEAPU8.set(said, game._lumovar_restore_buffer(said.length));
        game._lumovar_restore_messages(said.length);
      }
      return null;
    } catch (e) {
      return e && e.message || String(e);
    }
  }

  return {
    // Starts looking for a kept game, early, while the program loads; own
    // is the slot this tab played in before a reload (0 for none), given
    // the games given up that the page was told of and not yet told gone,
    // and tell hears of games given up and gone from now on.
    open(own, given, tell) {
      if (!opened) {
        if (Array.isArray(given)) {
          givenUp = given.filter((m) => m && Number.isInteger(m.slot) && typeof m.id === 'string');
        }
        if (typeof tell === 'function') toPage = tell;
        opened = bounded(Number.isInteger(own) && own >= 1 && own <= SLOTS ? own : 0);
      }
      return opened;
    },

    // Whether this page has surely kept no game (it has no database yet),
    // without opening one or taking a lock; false where the browser cannot
    // tell.
    async nothingKept() {
      try {
        if (typeof indexedDB === 'undefined' || !indexedDB.databases) return false;
        return !(await indexedDB.databases()).some((d) => d.name === NAME);
      } catch (e) {
        return false;
      }
    },

    // Before a slot is claimed, without a lock, once nothingKept() has said
    // that something is kept (the database is opened, so it would be made
    // where there is none): the game that claiming it would most likely take
    // up (this tab's own, or the most recent one that no tab plays, none of
    // those given up), as {slot, id, seq}; null for none, or where it cannot
    // tell. Another tab may yet take that one first.
    async peek(own, given) {
      try {
        const base = await openDatabase();
        const kept = (await games(base)).filter((g) => !isGivenUp(g, Array.isArray(given) ? given : []));
        base.close();
        const held = navigator.locks && navigator.locks.query
            ? (await navigator.locks.query()).held.map((l) => l.name) : [];
        const g = own ? kept.find((k) => k.slot === own)
                      : kept.find((k) => !held.includes(`${NAME}#${k.slot}`));
        return g ? {slot: g.slot, id: g.id, seq: g.seq} : null;
      } catch (e) {
        return null;
      }
    },

    // The game this tab keeps and the number of the state last handed over
    // ({id, seq}), or null while it keeps none.
    current() {
      return db && id ? {id: id, seq: seq} : null;
    },

    // The slot this tab plays in, 0 for none.
    slot() {
      return db ? slot : 0;
    },

    // Before the first picture: takes up the kept game, if there is one.
    // One that cannot be read stays in its slot, untouched (a page of
    // another build may read it), and a new game starts in a free slot.
    async takeUp(game) {
      const kept = await this.open();
      if (!kept) return;
      const why = restore(game, kept);
      if (why === null) {
        id = kept.id;
        seq = kept.seq;
        return;
      }
      console.warn(`Lumovar: the kept game could not be taken up (${why}); it stays kept, and a new game starts.`);
      const refused = slot;
      try {
        if (!db || !await freeSlot(db, [refused])) giveUp('every slot holds a game or is taken by another tab');
      } catch (e) {
        giveUp(e && e.message || String(e));
      }
    },

    // After every handler: the game's bytes when they changed, or its end,
    // with what its message area says.
    keep(game, said) {
      if (!db) return;
      const n = game._lumovar_keep();
      if (n === 0) return;
      if (n < 0) {
        forgetGame();
        return;
      }
      if (!id) id = newId();
      next = {id: id, seq: ++seq, bytes: game.HEAPU8.slice(game._lumovar_kept(), game._lumovar_kept() + n),
              said: said};
      pump();
    },

    // Whether this tab's game is kept: a begun game, not given up.
    holds() {
      return !!db && !!id;
    },

    // The game met an error: it is not taken up again.
    drop() {
      if (!db) return;
      forgetGame();
    },

    // Once what the game handed over is written (its end, a drop), or after
    // a short wait at most: before the worker goes.
    settled() {
      return new Promise((resolve) => {
        const timer = setTimeout(resolve, SETTLE_MS);
        settling.push(() => {
          clearTimeout(timer);
          resolve();
        });
        settle();
      });
    },

    // From the page, once its worker is gone without dropping its game: the
    // slot's game goes. Resolves when done or given up.
    forget(number) {
      return new Promise((resolve) => {
        if (!(number >= 1) || typeof indexedDB === 'undefined') return resolve();
        const timer = setTimeout(resolve, SETTLE_MS);
        const finish = () => {
          clearTimeout(timer);
          resolve();
        };
        openDatabase().then((base) => {
          const tx = base.transaction(STORE, 'readwrite');
          tx.objectStore(STORE).delete(number);
          tx.oncomplete = tx.onabort = () => {
            base.close();
            finish();
          };
        }, finish);
      });
    },
  };
})();
