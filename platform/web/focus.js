// The focus mark: where the keys are, drawn on a canvas of its own laid over
// the game's, placed and scaled as the game's is (fit.js), so that the
// game's picture never holds it. The game sends the mark's pixels.
'use strict';
var LumovarFocus = (function () {
  function create(source, overlay) {
    const context = overlay.getContext('2d');
    overlay.width = source.width;
    overlay.height = source.height;
    // Wherever fit.js puts the picture, and smoothed as it is.
    function follow() {
      overlay.style.transform = source.style.transform;
      overlay.classList.toggle('smooth', source.classList.contains('smooth'));
    }
    new MutationObserver(follow).observe(source, {attributes: true, attributeFilter: ['style', 'class']});
    follow();

    return {
      // m: {shown, left, top, width, height, pixels (RGBA)}.
      show(m) {
        context.clearRect(0, 0, overlay.width, overlay.height);
        overlay.hidden = !m.shown;
        if (m.shown && m.width > 0 && m.height > 0) {
          context.putImageData(new ImageData(new Uint8ClampedArray(m.pixels), m.width, m.height), m.left, m.top);
        }
        overlay.dataset.mark = m.shown ? [m.left, m.top, m.width, m.height].join(' ') : '';
      },
      hide() {
        overlay.hidden = true;
      },
    };
  }

  return {create: create};
})();
