// The picture of a kept game, kept by the page in the browser's storage as
// runs (first-picture.js), so that a load that takes the game up shows it at
// once, before the program is there; the program shows the same picture
// again when it has taken the game up.
//   LumovarKeptPicture.keep(shelf, key, image, tags): writes the ImageData
//   under key of the Storage shelf, with tags (what names the game's state
//   it shows); false where it cannot (more than 256 colours, no room).
//   LumovarKeptPicture.read(shelf, key, accepts): the ImageData kept under
//   key, when accepts(tags) says it is the one wanted; else null.
'use strict';
const LumovarKeptPicture = (() => {
  function keep(shelf, key, image, tags) {
    try {
      const runs = LumovarFirstPicture.encode(image);
      if (!runs) return false;
      let text = '';
      for (let i = 0; i < runs.length; i += 0x8000) text += String.fromCharCode(...runs.subarray(i, i + 0x8000));
      shelf.setItem(key, JSON.stringify({tags: tags, runs: btoa(text)}));
      return true;
    } catch (e) {
      try {
        shelf.removeItem(key);  // none out of date stays
      } catch (e) {
        // No such storage.
      }
      return false;
    }
  }

  function read(shelf, key, accepts) {
    try {
      const kept = JSON.parse(shelf.getItem(key) || 'null');
      if (!kept || !accepts(kept.tags || {})) return null;
      return LumovarFirstPicture.decode(Uint8Array.from(atob(kept.runs), (c) => c.charCodeAt(0)));
    } catch (e) {
      return null;  // none, or not readable: the program's picture comes
    }
  }
  return {keep: keep, read: read};
})();
