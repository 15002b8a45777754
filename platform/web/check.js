// The page's first script, written for any browser: it looks for what the
// game needs and, where something is missing, says which in one plain line
// in place of the game; otherwise it loads the page's own scripts, in order.
// Nothing newer than the oldest browsers' JavaScript may appear here.
(function () {
  'use strict';
  function has(test) {
    try {
      return !!test();
    } catch (e) {
      return false;
    }
  }
  var needs = [
    ['WebAssembly', function () { return typeof WebAssembly === 'object'; }],
    ['Web Workers', function () { return typeof Worker === 'function'; }],
    ['pointer events', function () { return typeof PointerEvent === 'function'; }],
    ['promises', function () { return typeof Promise === 'function'; }],
    ['the fetch API', function () { return typeof fetch === 'function'; }],
    ['a canvas that draws pixels', function () {
      var canvas = document.createElement('canvas');
      return canvas.getContext && canvas.getContext('2d') && typeof ImageData === 'function' &&
          new ImageData(new Uint8ClampedArray(4), 1, 1).width === 1;
    }],
  ];
  var missing = [];
  for (var i = 0; i < needs.length; ++i) {
    if (!has(needs[i][1])) missing.push(needs[i][0]);
  }
  if (missing.length) {
    refuse(missing);
    return;
  }
  // Modern JavaScript itself, which the other scripts and the game's worker
  // are written in: syntax.js sets its flag only where it parses.
  var probe = document.createElement('script');
  probe.src = 'syntax.js';
  probe.onload = function () {
    if (window.lumovarSyntax === true) start();
    else refuse(['modern JavaScript (async functions)']);
  };
  probe.onerror = function () {
    say('Lumovar: the game could not start: a file of the page (syntax.js) could not be loaded.', true);
  };
  document.body.appendChild(probe);

  function refuse(missing) {
    say('Lumovar: this browser cannot run the game: it has no ' + missing.join(', no ') + '.');
    document.body.setAttribute('data-missing', missing.join(', '));
  }

  // One line in place of the game; where loading it again may help, with a
  // link that does.
  function say(text, again) {
    var status = document.getElementById('status');
    var canvas = document.getElementById('lumovar');
    if (canvas) canvas.parentNode.removeChild(canvas);
    status.appendChild(document.createTextNode(text));
    if (again) {
      var link = document.createElement('a');
      link.href = location.pathname + location.search;
      link.appendChild(document.createTextNode('Start it again'));
      status.appendChild(document.createTextNode(' '));
      status.appendChild(link);
    }
    status.removeAttribute('hidden');
    if (window.console && console.error) console.error(text);
  }

  function start() {
    var scripts = ['fit.js', 'loupe.js', 'touch.js', 'speech.js', 'keys.js', 'focus.js', 'storage.js',
                   'first-picture.js', 'kept-picture.js', 'page.js'];
    for (var j = 0; j < scripts.length; ++j) {
      var script = document.createElement('script');
      script.src = scripts[j];
      script.async = false;  // run in this order, as they were listed
      document.body.appendChild(script);
    }
  }
})();
