// A game kept as bytes, so that a page can take it up again after a reload:
// every field of the form, the placement record, the generator's state, the
// cursor, the timer, the strip's colours and the retained picture itself
// (nothing redraws the screen from the game's fields). A kept game goes on
// exactly as it would have: the same choices, ticks and pictures.
//
// The bytes: "LMVG", the format's version (16 bits), the program's version
// (a length byte and its text), the fields in a fixed order, little-endian,
// the picture (762 x 512 pixels, see EncodePicture), then a CRC-32 (that of
// zlib) of everything before it. Whether bytes can be taken up depends on
// their format alone: this program reads every format it has a reader for,
// kept by any version of it (a release keeps the game in progress). Bytes
// of a format it cannot read, or that fail any check, are refused whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/rules.h"
#include "game/kov_main.h"

namespace lumovar {

constexpr std::uint16_t kSnapshotFormat = 1;

// Everything a kept game holds, as plain values.
struct Snapshot {
  std::uint16_t format = kSnapshotFormat;
  std::string program;  // the program's version, e.g. "0.2.4.0"
  Board board{};
  std::array<std::int32_t, 3> panelCount{};
  std::array<std::int32_t, 3> playerKind{};
  std::int32_t turn = 0;
  std::int32_t state = 0;
  std::int32_t savedState = 0;
  Cursor savedCursor = crDefault;
  std::int32_t hover = 0;
  std::int32_t prevHover = 0;
  std::int32_t messageLine = 0;
  std::int32_t flipCursor = 0;
  std::int32_t strengthBonus = 0;
  FlipList flipList{};
  std::uint64_t rng = 0;
  Cursor cursor = crDefault;
  bool timerEnabled = false;
  Color pen = 0;
  Color brush = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<Color> pixels;  // width x height, row by row
};

// The version this program writes into the bytes, to tell who kept them.
const char* ProgramVersion();

// The form's game as it is now. The form must be created and not closed.
Snapshot Capture(TfrmKovMain& form);

// The bytes of a snapshot, and back. Decode checks the layout only (magic,
// lengths, the checksum, a picture that covers its size exactly); "" when
// the bytes were read, else why not.
std::vector<std::uint8_t> Encode(const Snapshot& snapshot);
std::string Decode(const std::uint8_t* data, std::size_t size, Snapshot& out);

// Whether a decoded snapshot is a game this program could have reached: its
// format, every field in range, the counters agreeing with the board, a
// placement record that ends; "" when it is, else what is wrong.
std::string Check(const Snapshot& snapshot);

// Puts a checked snapshot into a created form, replacing all of its game;
// the timer runs again if it ran, starting a full interval.
void Apply(const Snapshot& snapshot, TfrmKovMain& form);

// The two a page uses. SaveGame: the form's bytes. RestoreGame: decode,
// check, apply; "" when the game was taken up, else why it was refused, and
// then the form is left as it was.
std::vector<std::uint8_t> SaveGame(TfrmKovMain& form);
std::string RestoreGame(TfrmKovMain& form, const std::uint8_t* data, std::size_t size);

// A checksum of the form's game without the picture and without what lies
// under the pointer (the hover codes): when it is unchanged and nothing was
// drawn, the kept game need not be written again.
std::uint32_t GameFingerprint(TfrmKovMain& form);

// Whether the form holds a game worth keeping: one begun and not given up.
// Setup (with its END prompt) holds none, nor a closed form.
bool HoldsAGame(const TfrmKovMain& form);

// The picture's coding: a colour table (a 16-bit count, at most 256, then
// R, G, B each), then tokens of a LEB128 number n = 2 * length + kind; kind
// 0 is a run of one colour (its index in the table follows, or R, G, B when
// the table is empty), kind 1 copies length pixels from the row above. Flat
// regions and the board's repeated rows take a few bytes each.
void EncodePicture(const std::vector<Color>& pixels, int width, std::vector<std::uint8_t>& out);

// CRC-32 as zlib computes it.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

}  // namespace lumovar
