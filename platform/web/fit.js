// How large the game's picture is on the screen, and where. The space is
// what the player sees: the visual viewport, inside the safe area of a
// screen with a notch or rounded corners. The scale counts device pixels per
// game pixel: s fits exactly, k is the whole number at or below it. With a
// mouse the picture is always crisp (k, or s only when not even k = 1 fits);
// a finger needs size more than crispness, so a touch screen takes k only
// when it is at least 80 % of s. The corner sits on a whole device pixel, so
// that a whole scale shows each game pixel as a k x k block.
'use strict';
var LumovarFit = (function () {
  const WIDTH = 768;
  const HEIGHT = 512;
  // A finger's screen takes the whole-number scale down to this share of the
  // exact fit.
  const TOUCH_WHOLE = 0.8;
  // In portrait, a picture smaller than this share of the area it would
  // cover in landscape suggests turning the device.
  const TURN_AREA = 2 / 3;

  // The picture's scale for a space of width x height device pixels.
  function scaleFor(width, height, coarse) {
    const exact = Math.min(width / WIDTH, height / HEIGHT);
    const whole = Math.floor(exact + 1e-9);
    if (whole < 1) return exact;
    if (!coarse || whole >= TOUCH_WHOLE * exact) return whole;
    return exact;
  }

  // The picture's place in a view: {left, top, width, height} of the space
  // in CSS pixels, ratio device pixels per CSS pixel, coarse for a touch
  // screen. Positions and sizes come back in device pixels.
  function plan(view) {
    const ratio = view.ratio;
    const space = {left: view.left * ratio, top: view.top * ratio,
                   width: Math.max(0, view.width * ratio), height: Math.max(0, view.height * ratio)};
    const scale = scaleFor(space.width, space.height, view.coarse);
    const whole = Number.isInteger(scale);
    // A fractional scale may not reach a whole pixel more than fits.
    const width = whole ? WIDTH * scale : Math.min(Math.floor(space.width), Math.round(WIDTH * scale));
    const height = whole ? HEIGHT * scale : Math.min(Math.floor(space.height), Math.round(HEIGHT * scale));
    const result = {
      scale: scale, whole: whole, width: width, height: height,
      left: Math.round(space.left + (space.width - width) / 2),
      top: Math.round(space.top + (space.height - height) / 2),
      turn: false,
    };
    if (view.coarse && space.height > space.width) {
      const across = scaleFor(space.height, space.width, true);
      result.turn = scale * scale < TURN_AREA * across * across;
    }
    return result;
  }

  // What the player sees now, in CSS pixels of the layout viewport.
  function view(safe) {
    const vv = window.visualViewport;
    const zoom = vv && vv.scale > 0 ? vv.scale : 1;
    const ratio = (window.devicePixelRatio || 1) * zoom;
    const seen = vv ? {left: vv.offsetLeft, top: vv.offsetTop, width: vv.width, height: vv.height}
                    : {left: 0, top: 0, width: window.innerWidth, height: window.innerHeight};
    const style = getComputedStyle(safe);
    const inset = (side) => parseFloat(style['padding' + side]) || 0;
    const root = document.documentElement;
    const left = Math.max(seen.left, inset('Left'));
    const top = Math.max(seen.top, inset('Top'));
    const right = Math.min(seen.left + seen.width, root.clientWidth - inset('Right'));
    const bottom = Math.min(seen.top + seen.height, root.clientHeight - inset('Bottom'));
    return {left: left, top: top, width: right - left, height: bottom - top, ratio: ratio,
            coarse: window.matchMedia('(pointer: coarse)').matches};
  }

  // A media query's changes, also where MediaQueryList has no
  // addEventListener (older Safari).
  function onChange(query, handler) {
    if (query.addEventListener) query.addEventListener('change', handler);
    else if (query.addListener) query.addListener(handler);
  }

  // Keeps canvas fitted from now on; notes (a line of text beside the
  // picture) go below it where there is room, above it or over its foot
  // otherwise.
  function start(canvas, notes, turnHint) {
    const safe = document.createElement('div');
    safe.className = 'lumovar-safe-area';
    document.body.appendChild(safe);
    let fits = 0;
    let last = '';
    let queued = false;

    function apply() {
      queued = false;
      const v = view(safe);
      const p = plan(v);
      const key = JSON.stringify([v, p, notes.offsetHeight, canvas.hidden]);
      if (key === last) return;
      last = key;
      fits += 1;
      document.body.dataset.fits = fits;
      // Placed and sized by a transform, which the browser keeps exact,
      // rather than by lengths, which its layout keeps in steps of 1/64 CSS
      // pixel: at a ratio such as 1.25 no such step ends on every device
      // pixel, and the picture's edges would be smoothed.
      const s = canvas.style;
      s.transform = `translate(${p.left / v.ratio}px, ${p.top / v.ratio}px) ` +
                    `scale(${p.width / v.ratio / WIDTH}, ${p.height / v.ratio / HEIGHT})`;
      canvas.dataset.scale = p.scale;
      canvas.dataset.crisp = p.whole;
      canvas.dataset.box = [p.left, p.top, p.width, p.height].join(' ');
      // A whole scale shows game pixels as blocks; a fractional one is
      // smoothed, which keeps every line and letter of the picture.
      canvas.classList.toggle('smooth', !p.whole);
      turnHint.hidden = !p.turn;
      placeNotes(p, v);
    }

    function placeNotes(p, v) {
      const n = notes.style;
      if (canvas.hidden) {
        // No picture: the notes alone, in the middle.
        n.left = v.left + 'px';
        n.width = v.width + 'px';
        n.top = (v.top + (v.height - notes.offsetHeight) / 2) + 'px';
        notes.classList.remove('over');
        return;
      }
      const top = p.top / v.ratio;
      const bottom = (p.top + p.height) / v.ratio;
      n.left = (p.left / v.ratio) + 'px';
      n.width = (p.width / v.ratio) + 'px';
      const need = notes.offsetHeight;
      const below = v.top + v.height - bottom >= need;
      const above = !below && top - v.top >= need;
      n.top = (below ? bottom : above ? top - need : bottom - need) + 'px';
      notes.classList.toggle('over', !below && !above);
    }

    // Once a frame at most, however many changes come in between.
    function request() {
      if (queued) return;
      queued = true;
      window.requestAnimationFrame(apply);
    }

    let resolution = null;
    function watchResolution() {
      // The query for the ratio in force changes when the ratio does: the
      // zoom, or a move to another screen.
      if (resolution) {
        if (resolution.removeEventListener) resolution.removeEventListener('change', changed);
        else if (resolution.removeListener) resolution.removeListener(changed);
      }
      resolution = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
      onChange(resolution, changed);
    }
    function changed() {
      watchResolution();
      request();
    }

    window.addEventListener('resize', request);
    window.addEventListener('orientationchange', request);
    if (window.visualViewport) {
      window.visualViewport.addEventListener('resize', request);
      window.visualViewport.addEventListener('scroll', request);
    }
    if (typeof ResizeObserver === 'function') new ResizeObserver(request).observe(document.documentElement);
    onChange(window.matchMedia('(pointer: coarse)'), request);
    watchResolution();
    apply();
    return {refit: request, notesChanged: request};
  }

  return {plan: plan, start: start, WIDTH: WIDTH, HEIGHT: HEIGHT};
})();
