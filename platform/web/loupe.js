// A finger hides what it touches, and the board's cells are small triangles
// without a hover mark: while a touch rests, the loupe shows the picture
// around the touched point, magnified, above the finger (beside it near the
// top), with the exact point framed. It copies the canvas's own pixels and
// never draws on the game's picture.
'use strict';
var LumovarLoupe = (function () {
  // Game pixels each side of the touched one.
  const REACH = 24;
  const SPAN = 2 * REACH + 1;
  // Its size on the screen, and its distance from the finger, in CSS pixels.
  const SIZE = 144;
  const CLEARANCE = 44;

  function create(source, loupe) {
    const context = loupe.getContext('2d', {alpha: false});
    let point = null;  // the game pixel, and the viewport point of the touch
    let zoom = 0;

    function draw() {
      if (!point) return;
      // Whole device pixels for each game pixel, so the copy is exact.
      const ratio = window.devicePixelRatio || 1;
      const wanted = Math.max(2, Math.round(SIZE * ratio / SPAN));
      if (wanted !== zoom) {
        zoom = wanted;
        loupe.width = loupe.height = SPAN * zoom;
        loupe.style.width = loupe.style.height = (SPAN * zoom / ratio) + 'px';
      }
      context.imageSmoothingEnabled = false;
      context.fillStyle = getComputedStyle(document.body).backgroundColor;
      context.fillRect(0, 0, loupe.width, loupe.height);
      // The part of the span that lies on the picture.
      const x0 = Math.max(0, point.x - REACH), y0 = Math.max(0, point.y - REACH);
      const x1 = Math.min(source.width, point.x + REACH + 1), y1 = Math.min(source.height, point.y + REACH + 1);
      if (x1 > x0 && y1 > y0) {
        context.drawImage(source, x0, y0, x1 - x0, y1 - y0,
                          (x0 - point.x + REACH) * zoom, (y0 - point.y + REACH) * zoom,
                          (x1 - x0) * zoom, (y1 - y0) * zoom);
      }
      // The touched pixel, framed, with a cross hair's arms leading to it:
      // black edged with white, so that they show on any colour. They lie on
      // the pixels in line with it, within one of its row and column.
      const at = REACH * zoom;
      const mid = at + zoom / 2;
      const arm = Math.max(2, Math.round(zoom / 3));
      context.fillStyle = '#fff';
      context.fillRect(at - 2, at - 2, zoom + 4, zoom + 4);
      context.fillStyle = '#000';
      context.fillRect(at - 1, at - 1, zoom + 2, zoom + 2);
      context.drawImage(source, point.x, point.y, 1, 1, at, at, zoom, zoom);
      for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
        // From two pixels away to six.
        const near = 2 * zoom, far = 6 * zoom;
        const x = dx ? mid + dx * (dx > 0 ? near : far) : mid - arm / 2;
        const y = dy ? mid + dy * (dy > 0 ? near : far) : mid - arm / 2;
        const w = dx ? far - near : arm, h = dy ? far - near : arm;
        context.fillStyle = '#fff';
        context.fillRect(x - 1, y - 1, w + 2, h + 2);
        context.fillStyle = '#000';
        context.fillRect(x, y, w, h);
      }
      loupe.dataset.x = point.x;
      loupe.dataset.y = point.y;
      loupe.dataset.zoom = zoom;
      loupe.dataset.reach = REACH;
    }

    // Above the finger; beside it where the top of the screen is too close,
    // on whichever side has room; always inside what the player sees.
    function place(cx, cy) {
      const vv = window.visualViewport;
      const left = vv ? vv.offsetLeft : 0, top = vv ? vv.offsetTop : 0;
      const right = left + (vv ? vv.width : window.innerWidth);
      const bottom = top + (vv ? vv.height : window.innerHeight);
      const size = loupe.getBoundingClientRect().width || SIZE;
      let x = cx - size / 2;
      let y = cy - CLEARANCE - size;
      if (y < top) {
        y = cy - size / 2;
        x = cx + CLEARANCE + size <= right ? cx + CLEARANCE : cx - CLEARANCE - size;
      }
      x = Math.min(Math.max(x, left), right - size);
      y = Math.min(Math.max(y, top), bottom - size);
      loupe.style.left = x + 'px';
      loupe.style.top = y + 'px';
    }

    return {
      // Shows or moves the loupe: game pixel (x, y) under the viewport
      // point (cx, cy).
      show(x, y, cx, cy) {
        point = {x: x, y: y};
        loupe.hidden = false;
        draw();
        place(cx, cy);
      },
      hide() {
        point = null;
        loupe.hidden = true;
      },
      // A new picture came while it is shown.
      refresh: draw,
    };
  }

  return {create: create, REACH: REACH};
})();
