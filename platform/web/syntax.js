// Loaded by check.js: the JavaScript that the page's other scripts and its
// game's worker are written in. A browser that cannot parse this file runs
// none of it, and the flag stays unset. (A file, not eval: a page whose
// Content-Security-Policy forbids eval must pass too.)
'use strict';
self.lumovarSyntax = (async ({a = 1}, ...rest) => `${[a, ...rest].length}`) instanceof Function &&
    (() => { const [first] = [true]; let {ok} = {ok: first}; return ok; })();
