// The game's own thread in the page: loads the program (with the engine's
// threads when the page is cross-origin isolated), feeds it the page's
// pointer events, keys and the timer's ticks, and sends every new picture,
// cursor, focus mark, word for a screen reader and the end back to the page.
// A long search holds this worker only; the page's events wait here, in
// order, as they wait for a busy window.
'use strict';

const WIDTH = 768;
const HEIGHT = 512;
const FONT = 'cell-font.ttf';
// The game's cursors (the arrow, the hourglass, the arrow with a small
// hourglass) and the page's names for them.
const HOURGLASS = -11;
const CURSORS = {0: 'default', [HOURGLASS]: 'wait', [-19]: 'progress'};

// Keeping the game across reloads (storage.js); without it the page plays
// as before.
let storage = null;
try {
  importScripts('storage.js');
  storage = self.lumovarStorage;
} catch (e) {
  console.warn(`Lumovar: this game cannot be kept across a reload (storage.js: ${e.message}).`);
}

let game = null;      // the program, once its main has run
let playing = false;  // the kept game is taken up (or refused): events go to the game
let pending = [];     // events that came before
let timer = 0;
let cursor = 0;
let ended = false;
let told = '';        // what the message area says
let broken = false;   // the program met an error while playing
let starting = null;  // the threaded program's start, while it may fail
let words = [];       // what the game said of the keys, not yet sent
let ticked = false;   // a tick has run: a game has begun since the load

function fault(message) {
  console.error('Lumovar: ' + message);
  postMessage({type: 'fault', message: message});
}

// The threaded program could not start: the page starts the one-thread
// program in a worker of its own, which plays the same game.
function noThreads(reason) {
  if (!starting) return;
  starting = null;
  postMessage({type: 'no-threads', reason: reason});
  close();
}

// An error of the program while it plays (a trap, an abort) leaves it
// broken: the game's loop stops for good, nothing more reaches it, and the
// page says so. What the program last showed stays on the page; the kept
// game goes, and then the page ends this worker ('dropped').
function stop(error) {
  if (broken) return;
  broken = true;
  // Taken up again, the game could meet the same error: the link on the
  // page starts a new one.
  if (storage) storage.drop();
  if (timer) clearTimeout(timer);
  timer = 0;
  const reason = (error && error.message) || String(error);
  console.error('Lumovar: the game stopped: ' + reason + (error && error.stack ? '\n' + error.stack : ''));
  postMessage({type: 'stopped', reason: reason});
  settled().then(() => postMessage({type: 'dropped'}));
}

// Once the storage has what the game last handed over (or at once without
// storage).
function settled() {
  return storage ? storage.settled() : Promise.resolve();
}

// One turn of the program: a handler, and what it showed.
function run(step) {
  if (broken || ended) return;
  try {
    step();
    flush();
  } catch (e) {
    stop(e);
    return;
  }
  schedule();
}

function flush() {
  const said = game._lumovar_messages();
  if (said) {
    told = game.UTF8ToString(said);
    postMessage({type: 'messages', text: told});
  }
  // What the keys are on and each new placement, in words.
  const news = game._lumovar_news();
  if (news) words.push(game.UTF8ToString(news));
  if (words.length) {
    postMessage({type: 'words', text: words.join(' ')});
    words = [];
  }
  const mark = game._lumovar_focus_mark();
  if (mark) {
    const [shown, left, top, width, height] = new Int32Array(game.HEAPU8.slice(mark, mark + 20).buffer);
    const pixels = game.HEAPU8.slice(mark + 20, mark + 20 + width * height * 4);
    postMessage({type: 'focus', shown: shown, left: left, top: top, width: width, height: height,
                 pixels: pixels.buffer}, [pixels.buffer]);
  }
  // Kept before its picture goes out: what the page shows is kept already.
  if (storage) storage.keep(game, told);
  const frame = game._lumovar_frame();
  if (frame) {
    // A copy of the picture that the page may keep: the program's memory
    // may be shared with its threads, which a page's picture cannot be.
    const pixels = game.HEAPU8.slice(frame, frame + WIDTH * HEIGHT * 4);
    // With the kept state it shows, which names the picture (page.js).
    postMessage({type: 'frame', pixels: pixels.buffer, kept: storage && storage.current()}, [pixels.buffer]);
  }
  const c = game._lumovar_cursor();
  if (c !== cursor) {
    cursor = c;
    postMessage({type: 'cursor', cursor: CURSORS[c] || 'default'});
  }
  if (!ended && game._lumovar_closed()) {
    ended = true;
    // The page ends this worker on 'ended': the kept game is gone first.
    settled().then(() => postMessage({type: 'ended'}));
  }
}

// The timer's next tick, a full interval after the last handler that
// started it; a long tick delays the next one, and none is made up.
function schedule() {
  if (timer) clearTimeout(timer);
  timer = 0;
  if (ended) return;
  const ms = game._lumovar_ms_to_tick();
  if (ms >= 0) timer = setTimeout(tick, ms);
}

// For a page that would load again (isolate.js): once what the game showed
// is written, whether the game is kept, so that the next load takes it up
// as it is; whether its timer is off, so that nothing happens until the
// player acts; and whether no tick has run since the load, so that what it
// shows comes of the player's events alone.
function leavable() {
  settled().then(() => postMessage({
    type: 'leavable',
    kept: !!storage && storage.holds() && !broken && !ended,
    still: !!game && !broken && !ended && game._lumovar_ms_to_tick() < 0,
    fresh: !!game && !broken && !ended && !ticked,
  }));
}

function tick() {
  timer = 0;
  ticked = true;
  run(() => {
    // The tick that takes the hourglass away is the computer's move: how
    // long it thought goes to the page's performance timeline.
    const thinking = game._lumovar_cursor() === HOURGLASS;
    const begun = performance.now();
    game._lumovar_tick();
    if (thinking && game._lumovar_cursor() !== HOURGLASS)
      postMessage({type: 'move', ms: performance.now() - begun});
  });
}

const CALLS = {
  move: (e) => game._lumovar_mouse_move(e.x, e.y),
  down: (e) => game._lumovar_mouse_down(e.button, e.x, e.y),
  up: (e) => game._lumovar_mouse_up(e.button, e.x, e.y),
  close: () => game._lumovar_close_request(),
  key: (e) => {
    const said = game._lumovar_key(e.key);
    if (said) words.push(game.UTF8ToString(said));
  },
};

// One event's handler, within a turn of the program (run).
function apply(event) {
  const call = CALLS[event.type];
  if (call) call(event);
}

function dispatch(event) {
  if (CALLS[event.type]) run(() => apply(event));
}

const here = (name) => new URL(name, self.location.href).href;

// The bytes of one of the page's files; a failure names the file.
// The host's Content-Security-Policy, as it came with the program's script.
let policy = null;

async function load(file, what) {
  try {
    const response = await fetch(here(file));
    if (!response.ok) throw new Error(`HTTP ${response.status} ${response.statusText}`.trim());
    if (file.endsWith('.js')) policy = response.headers.get('Content-Security-Policy');
    return new Uint8Array(await response.arrayBuffer());
  } catch (e) {
    throw new Error(`${what} (${file}) could not be loaded: ${e.message}.`);
  }
}

// Whether the policy lets the program's scripts, and its threads' workers,
// start from blob: addresses: each directive that governs them, where one
// is set, must name blob:.
function allowsBlobs(policy) {
  if (!policy) return true;
  return policy.split(',').every((one) => {
    const directives = new Map(one.split(';').map((d) => d.trim().split(/\s+/)).filter((d) => d[0])
        .map(([name, ...sources]) => [name.toLowerCase(), sources]));
    const governs = (...names) => names.map((n) => directives.get(n)).find((d) => d);
    return [governs('script-src-elem', 'script-src', 'default-src'),
            governs('worker-src', 'child-src', 'script-src', 'default-src')]
        .every((sources) => !sources || sources.includes('blob:'));
  });
}

// Claims the tab's kept game, once; without one, the page may show the
// game's first picture while the program loads. given: the games given up
// that the page was told of and not yet told gone (storage.js), none of
// which is taken up; the page hears of those given up and gone from now on.
let claimed = false;
function claim(own, given) {
  if (claimed) return;
  claimed = true;
  Promise.resolve(storage && storage.open(own, given, (m) => postMessage(m))).then((kept) => {
    if (!kept) postMessage({type: 'fresh'});
    else postMessage({type: 'kept', slot: kept.slot, id: kept.id, seq: kept.seq});
  });
}

async function start(threads, own, compat, given, replay) {
  // Early, while the program loads; the threaded program's worker claims
  // its slot only once it runs, as the page may end it before. Without a
  // kept game to take up, the page may show the game's first picture
  // meanwhile; with one, that game's picture, where the page has it.
  if (!threads) claim(own, given);
  else if (storage) {
    storage.nothingKept().then(async (none) => {
      if (none) return postMessage({type: 'fresh'});
      const kept = await storage.peek(own, given);
      if (kept) postMessage(Object.assign({type: 'kept'}, kept));
    });
  }
  const program = compat ? 'lumovar-web-compat' : threads ? 'lumovar-web-threads' : 'lumovar-web';
  // Until the threaded program runs, any failure of its start (a file, its
  // fixed shared memory refused, its threads' workers) falls back to one
  // thread; an error its threads' workers raise arrives here.
  const failed = threads ? (e) => {
    e.preventDefault();
    noThreads(e.message || 'a thread of the engine failed');
  } : null;
  if (threads) {
    starting = program;
    self.addEventListener('error', failed);
  }
  const fail = (message) => (threads ? noThreads(message) : fault(message));
  // The program's script, its code, the font and, for the engine's
  // threads, their script are fetched first, all at once, so that a
  // missing file is told as such: not as code that does not compile, nor
  // as a bare event from a thread. This worker stays free meanwhile.
  let code, font, wasm, threadCode;
  try {
    [code, font, wasm, threadCode] = await Promise.all([
      load(program + '.js', "the game's code"),
      load(FONT, "the game's font"),
      load(program + '.wasm', "the game's code"),
      threads ? load(program + '.worker.js', "the game's code") : null,
    ]);
  } catch (e) {
    fail(e.message);
    return;
  }
  // The engine's threads start from these bytes too: each of their
  // workers would otherwise ask for both scripts again, and the browser
  // asks for one address once at a time.
  // A host whose Content-Security-Policy allows no blob: scripts gets them
  // asked for by their addresses (from the browser's cache by now).
  const script = (bytes) => new Blob([bytes], {type: 'text/javascript'});
  const blobs = allowsBlobs(policy);
  try {
    importScripts(blobs ? URL.createObjectURL(script(code)) : here(program + '.js'));
  } catch (e) {
    fail(`the game's code (${program}.js) could not be loaded.`);
    return;
  }
  const threadScript = threads && blobs ? URL.createObjectURL(script(threadCode)) : null;
  // The threaded program's main waits for its threads, which under load
  // Firefox at times never starts: the page gives it a while from here.
  if (threads) postMessage({type: 'threads-starting'});
  let aborted = false;
  try {
    game = await LumovarModule({
      wasmBinary: wasm,
      locateFile: (name) => (threadScript && name.endsWith('.worker.js') ? threadScript : here(name)),
      mainScriptUrlOrBlob: threads && blobs ? script(code) : here(program + '.js'),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      preRun: [(module) => {
        module.FS.mkdir('/lumovar');
        module.FS.writeFile('/lumovar/cell-font.ttf', font);
      }],
      onAbort: (what) => {
        // Once the game plays, the error that follows stops it (run).
        if (game) return;
        aborted = true;
        fail(`the game's code (${program}.wasm) could not run: ${what}`);
      },
    });
  } catch (e) {
    if (!aborted) fail(`the game's code (${program}.wasm) could not be loaded: ${e.message || e}`);
    return;
  }
  if (threads) {
    if (!starting) return;  // it failed meanwhile
    starting = null;
    self.removeEventListener('error', failed);
    postMessage({type: 'threads-started'});
    claim(own, given);
  }
  // main has run: it either put up the form or said why it could not.
  if (game._lumovar_closed()) return;
  if (storage) {
    await storage.takeUp(game);
    postMessage({type: 'slot', slot: storage.slot()});
  }
  postMessage({type: 'ready', threads: game._lumovar_engine_threads(), program: program});
  // The kept game first, or the setup carried across the reload into
  // isolation (page.js): its events all before its first picture, and what
  // they said was heard before. Then every event that came meanwhile, in
  // order.
  playing = true;
  // A game taken up is what the next load shows: a setup goes only onto
  // the program's own first setup.
  const carried = replay && replay.length && !(storage && storage.holds()) ? replay : [];
  run(() => {
    if (!carried.length) return;
    carried.forEach(apply);
    words = [];
  });
  for (const event of pending) dispatch(event);
  pending = [];
}

self.onmessage = (message) => {
  const event = message.data;
  if (event.type === 'leavable') {
    leavable();
  } else if (event.type === 'start') {
    start(event.threads && !event.compat, event.slot, event.compat, event.givenUp, event.replay);
  } else if (event.type === 'stop') {
    // The page met an error of the game's (a thread of its engine, say).
    stop(new Error(event.reason));
  } else if (playing) {
    dispatch(event);
  } else {
    pending.push(event);
  }
};
