// The game's first picture as runs of few colours (written at build time by
// lumovar-first-picture, the game's own drawing): the page shows it while
// the program is still on its way. LumovarFirstPicture.decode(bytes) gives
// its ImageData, or throws for bytes that are not such a picture;
// encode(image) gives the bytes of an ImageData, or null when it has more
// than 256 colours (a picture the page keeps for its next load).
'use strict';
const LumovarFirstPicture = (() => {
  function decode(bytes) {
    const bad = (why) => new Error('the first picture is damaged: ' + why);
    if (bytes.length < 9 || String.fromCharCode(...bytes.subarray(0, 4)) !== 'LVR1') throw bad('no header');
    const width = bytes[4] | bytes[5] << 8;
    const height = bytes[6] | bytes[7] << 8;
    const count = bytes[8] + 1;
    let at = 9 + 3 * count;
    if (bytes.length < at || !width || !height) throw bad('no colours');
    const image = new ImageData(width, height);
    // Each pixel as one 32-bit word, in the canvas's byte order: R, G, B, A.
    const words = new Uint32Array(image.data.buffer);
    const colours = new Uint32Array(count);
    const bytesOf = new Uint8Array(colours.buffer);
    for (let i = 0; i < count; ++i) bytesOf.set([bytes[9 + 3 * i], bytes[10 + 3 * i], bytes[11 + 3 * i], 255], 4 * i);
    let pixel = 0;
    while (pixel < words.length) {
      if (at >= bytes.length) throw bad('its pixels are cut short');
      const colour = bytes[at++];
      if (colour >= count) throw bad('a run names a colour it does not have');
      let length = 0;
      for (let shift = 0; ; shift += 7) {
        if (at >= bytes.length || shift > 28) throw bad("a run's length is cut short");
        const b = bytes[at++];
        length += (b & 0x7f) * 2 ** shift;
        if (b < 0x80) break;
      }
      if (pixel + length >= words.length) throw bad('a run goes past the last pixel');
      words.fill(colours[colour], pixel, pixel + length + 1);
      pixel += length + 1;
    }
    if (at !== bytes.length) throw bad('bytes follow its last pixel');
    return image;
  }
  function encode(image) {
    const words = new Uint32Array(image.data.buffer, image.data.byteOffset, image.width * image.height);
    const index = new Map();
    const runs = [];
    for (let pixel = 0; pixel < words.length;) {
      const word = words[pixel] | 0xff000000;  // opaque, as decode makes it
      let colour = index.get(word);
      if (colour === undefined) {
        if (index.size === 256) return null;
        colour = index.size;
        index.set(word, colour);
      }
      let end = pixel + 1;
      while (end < words.length && (words[end] | 0xff000000) === word) ++end;
      runs.push(colour);
      for (let length = end - pixel - 1; ; length = Math.floor(length / 128)) {
        if (length < 128) {
          runs.push(length);
          break;
        }
        runs.push(0x80 | (length & 0x7f));
      }
      pixel = end;
    }
    const head = [0x4c, 0x56, 0x52, 0x31, image.width & 0xff, image.width >> 8,
                  image.height & 0xff, image.height >> 8, index.size - 1];
    const colours = new Uint8Array(new Uint32Array([...index.keys()]).buffer);
    for (let i = 0; i < index.size; ++i) head.push(colours[4 * i], colours[4 * i + 1], colours[4 * i + 2]);
    return Uint8Array.from(head.concat(runs));
  }
  return {decode: decode, encode: encode};
})();
