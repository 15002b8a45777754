/*
 * Turns a game in progress into bytes and back. Saving runs from Capture to Encode, which writes a
 * signature, the format number, the program's version, the fields, the compressed picture and a
 * CRC-32 of all that went before. Restoring runs through Decode, which undoes the layout, then
 * Check, which tests the values against the rules and each other, and last Apply, so a refused
 * snapshot leaves the form as it was. WriteFields and ReadFormat1 must agree in the order and
 * width of the fields. The global flipList belongs to the game and travels with the form's fields.
 */
#include "game/snapshot.h"

#include <algorithm>
#include <cstring>

#include "lumovar/version.h"
#include "screen/palette.h"

namespace lumovar {

namespace {

constexpr char kMagic[4] = {'L', 'M', 'V', 'G'};

// ---- Writing ----

class Writer {
 public:
  // Keeps a reference and appends, so the vector must outlive the writer. Encode and
  // GameFingerprint read that same vector for their checksums.
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(v); }
  // Numbers go low byte first whatever the machine's own order: 0x0102 becomes 02 01. Reader puts
  // them together the same way.
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Negative values keep their two's complement bits, so -1 is written as FF FF FF FF and the
  // reader's cast brings it back.
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), p, p + size);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

// Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
// The cast to eight bits drops the higher bits, which the shift then brings down for the next
// byte.
void Leb128(std::vector<std::uint8_t>& out, std::uint32_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

// ---- Reading: every read checks that the bytes are there ----

class Reader {
 public:
  // Failure is sticky: after one read past the end ok() stays false and the number reads give 0. A
  // caller can therefore read a long row of fields and ask ok() once, before using them.
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  // Gives 0 after a failure, so that a loop running while bytes are left also ends then.
  std::size_t left() const { return ok_ ? size_ - pos_ : 0; }
  std::uint8_t U8() {
    if (!Need(1)) return 0;
    return data_[pos_++];
  }
  std::uint16_t U16() {
    // The low byte is read in a statement of its own, because the order in which one expression
    // would make two U8 calls is not fixed.
    const std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(U8()) << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(U8()) << (8 * i);
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  bool Bytes(void* out, std::size_t size) {
    if (!Need(size)) return false;
    std::memcpy(out, data_ + pos_, size);
    pos_ += size;
    return true;
  }
  // At most 32 bits; a longer number fails the read.
  std::uint32_t Leb128() {
    std::uint32_t v = 0;
    // Five bytes at most, at shifts 0, 7, 14, 21 and 28. The fifth has room for 32 - 28 = 4 bits,
    // so a value above 0x0F there, which includes a set continuation bit, leaves the loop as a
    // failure.
    for (int shift = 0; shift < 35; shift += 7) {
      const std::uint8_t b = U8();
      if (!ok_) return 0;
      if (shift == 28 && b > 0x0F) break;
      v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    ok_ = false;
    return 0;
  }

 private:
  bool Need(std::size_t n) {
    // Compares with what is left instead of adding n to pos_, which could wrap round for a huge n.
    // The subtraction cannot wrap, since pos_ moves on only after this test and so stays within
    // size_.
    if (!ok_ || size_ - pos_ < n) ok_ = false;
    return ok_;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// The states of TfrmKovMain except kQuit: a game that has quit is not taken up again. A new state
// has to be added here before its snapshots pass Check.
bool KnownState(int s) {
  switch (s) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6:
    case 110: case 121: case 128: case 129:
      return true;
    default:
      return false;
  }
}

bool KnownCursor(Cursor c) { return c == crDefault || c == crHourGlass || c == crAppStart; }

// -1 nothing, 0..2 an Owner under the pointer, 10..25 a button box.
bool KnownHover(int h) { return (h >= -1 && h <= 2) || (h >= 10 && h <= 25); }

}  // namespace

const char* ProgramVersion() { return LUMOVAR_VERSION; }

// The common reflected CRC-32, with a table built on the first call. Start value and final
// inversion cancel out for empty input, which gives 0. Kept games store this value, so changing
// the calculation would make Decode refuse them.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Writes a two-byte colour count, three bytes per colour, then tokens until the pixels are used
// up. The lowest bit of a token tells a copy from a run and the other bits are the length: a run
// of 5 is token 10 followed by its colour, a copy of 5 is token 11 alone.
void EncodePicture(const std::vector<Color>& pixels, int width, std::vector<std::uint8_t>& out) {
  // The screen has a dozen colours: with at most 256 a run names its colour
  // by its index in a table that comes first.
  std::vector<Color> table;
  for (const Color c : pixels) {
    if (std::find(table.begin(), table.end(), c) != table.end()) continue;
    table.push_back(c);
    // The 257th colour settles that a one-byte index cannot do, so the search stops there.
    if (table.size() > 256) break;
  }
  const bool indexed = table.size() <= 256;
  // A count of 0 tells the reader that runs carry their colour as three bytes. A full table of 256
  // is written as 00 01, which is why the count takes two bytes.
  if (!indexed) table.clear();
  out.push_back(static_cast<std::uint8_t>(table.size()));
  out.push_back(static_cast<std::uint8_t>(table.size() >> 8));
  for (const Color c : table) {
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
  }
  const std::size_t n = pixels.size();
  const auto w = static_cast<std::size_t>(width);
  std::size_t i = 0;
  while (i < n) {
    // The longer of a run of one colour and a stretch equal to the row
    // above; a tie copies, which needs no colour.
    std::size_t run = 1;
    while (i + run < n && pixels[i + run] == pixels[i]) ++run;
    std::size_t copy = 0;
    // The first row has nothing above it, so there copy stays 0 and a run, which is at least 1
    // long, is chosen. Either way i advances and the loop ends.
    if (i >= w)
      while (i + copy < n && pixels[i + copy] == pixels[i + copy - w]) ++copy;
    // Tokens hold at most 2^31 - 1 pixels; a picture is far smaller.
    if (copy >= run) {
      Leb128(out, static_cast<std::uint32_t>(2 * copy + 1));
      i += copy;
      continue;
    }
    Leb128(out, static_cast<std::uint32_t>(2 * run));
    if (indexed) {
      out.push_back(static_cast<std::uint8_t>(std::find(table.begin(), table.end(), pixels[i]) - table.begin()));
    } else {
      out.push_back(static_cast<std::uint8_t>(pixels[i] >> 16));
      out.push_back(static_cast<std::uint8_t>(pixels[i] >> 8));
      out.push_back(static_cast<std::uint8_t>(pixels[i]));
    }
    i += run;
  }
}

namespace {

// Every field of the form's game but its picture.
Snapshot CaptureFields(TfrmKovMain& form) {
  // The form's three arrays are dereferenced without a test, so they must exist, which they do
  // between FormCreate and FormClose.
  Snapshot s;
  s.program = ProgramVersion();
  s.board = *form.board;
  s.panelCount = *form.panelCount;
  s.playerKind = *form.playerKind;
  s.turn = form.turn;
  s.state = form.state;
  s.savedState = form.savedState;
  s.savedCursor = form.savedCursor;
  s.hover = form.hover;
  s.prevHover = form.prevHover;
  s.messageLine = form.messageLine;
  s.flipCursor = form.flipCursor;
  s.strengthBonus = form.strengthBonus;
  s.flipList = flipList;
  // With the generator's state kept, a restored game goes on with the same random numbers.
  s.rng = form.rng().state();
  s.cursor = form.cursor();
  s.timerEnabled = form.tmrTimer.enabled();
  s.pen = form.Shape1.penColor();
  s.brush = form.Shape1.brushColor();
  return s;
}

// The fields in their fixed order, after the versions.
void WriteFields(Writer& w, const Snapshot& s) {
  // One byte per slot: off-board -1 becomes FF, and the reader goes through int8_t to get -1 back
  // and not 255.
  for (const std::int32_t v : s.board) w.U8(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)));
  for (const std::int32_t v : s.panelCount) w.I32(v);
  for (const std::int32_t v : s.playerKind) w.I32(v);
  w.I32(s.turn);
  w.I32(s.state);
  w.I32(s.savedState);
  w.I16(s.savedCursor);
  w.I32(s.hover);
  w.I32(s.prevHover);
  w.I32(s.messageLine);
  w.I32(s.flipCursor);
  w.I32(s.strengthBonus);
  // Cell numbers go up to 227 and the end marker is -1, so a signed byte would be too small. All
  // 230 entries are written, including those behind the marker.
  for (const Cell c : s.flipList) w.I16(static_cast<std::int16_t>(c));
  w.U64(s.rng);
  w.I16(s.cursor);
  w.U8(s.timerEnabled ? 1 : 0);
  w.U32(s.pen);
  w.U32(s.brush);
}

}  // namespace

std::uint32_t GameFingerprint(TfrmKovMain& form) {
  Snapshot s = CaptureFields(form);
  // The hover codes follow the pointer and are blanked, so that moving the mouse does not change
  // the fingerprint. The picture and the program's version are left out as well, as WriteFields
  // does not write them.
  s.hover = s.prevHover = 0;
  std::vector<std::uint8_t> out;
  out.reserve(1024);
  Writer w(out);
  WriteFields(w, s);
  return Crc32(out.data(), out.size());
}

Snapshot Capture(TfrmKovMain& form) {
  Snapshot s = CaptureFields(form);
  // The canvas's current point is not kept: every drawing that draws lines
  // moves to its start first.
  const Canvas& canvas = form.imgScreen.canvas();
  s.width = canvas.width();
  s.height = canvas.height();
  s.pixels.assign(canvas.pixels(), canvas.pixels() + static_cast<std::size_t>(s.width) * s.height);
  return s;
}

std::vector<std::uint8_t> Encode(const Snapshot& s) {
  std::vector<std::uint8_t> out;
  out.reserve(16384);
  Writer w(out);
  w.Bytes(kMagic, sizeof kMagic);
  w.U16(s.format);
  // The length has one byte, so a longer version text is cut to its first 255 characters.
  const std::size_t length = std::min<std::size_t>(s.program.size(), 255);
  w.U8(static_cast<std::uint8_t>(length));
  w.Bytes(s.program.data(), length);
  WriteFields(w, s);
  w.U16(static_cast<std::uint16_t>(s.width));
  w.U16(static_cast<std::uint16_t>(s.height));
  // Encoded into a buffer of its own because its size has to be written in front of it.
  std::vector<std::uint8_t> picture;
  EncodePicture(s.pixels, s.width, picture);
  w.U32(static_cast<std::uint32_t>(picture.size()));
  w.Bytes(picture.data(), picture.size());
  // The checksum is worked out before its four bytes are appended, so it covers everything from
  // the signature to the last picture byte.
  w.U32(Crc32(out.data(), out.size()));
  return out;
}

namespace {

// The fields and the picture of format 1, after the versions.
std::string ReadFormat1(Reader& r, Snapshot& s) {
  // The fields are read without looking at their values or at failures; ok() is asked once behind
  // the last of them, and Check judges the ranges later. The order must stay that of WriteFields,
  // followed by what Encode adds for the picture.
  for (std::int32_t& v : s.board) v = static_cast<std::int8_t>(r.U8());
  for (std::int32_t& v : s.panelCount) v = r.I32();
  for (std::int32_t& v : s.playerKind) v = r.I32();
  s.turn = r.I32();
  s.state = r.I32();
  s.savedState = r.I32();
  s.savedCursor = r.I16();
  s.hover = r.I32();
  s.prevHover = r.I32();
  s.messageLine = r.I32();
  s.flipCursor = r.I32();
  s.strengthBonus = r.I32();
  for (Cell& c : s.flipList) c = r.I16();
  s.rng = r.U64();
  s.cursor = r.I16();
  // Read into a local so that a byte other than 0 or 1 can be refused instead of passing as "off".
  const std::uint8_t timer = r.U8();
  s.timerEnabled = timer == 1;
  s.pen = r.U32();
  s.brush = r.U32();
  s.width = r.U16();
  s.height = r.U16();
  const std::uint32_t pictureSize = r.U32();
  if (!r.ok()) return "truncated";
  if (timer > 1) return "timer flag " + std::to_string(timer);
  if (s.width != Canvas::kWidth || s.height != Canvas::kHeight)
    return "picture of " + std::to_string(s.width) + " x " + std::to_string(s.height);
  // The picture is the last part before the checksum, so its size must match the remaining bytes
  // exactly, neither short nor with a tail.
  if (pictureSize != r.left()) return "picture of the wrong length";

  const auto w = static_cast<std::size_t>(s.width);
  // The size was just compared with the canvas's fixed one, so the bytes cannot ask for a larger
  // allocation.
  const std::size_t n = w * static_cast<std::size_t>(s.height);
  const std::uint16_t colours = r.U16();
  if (!r.ok() || colours > 256) return "picture's colour table";
  std::vector<Color> table(colours);
  for (Color& c : table) {
    std::uint8_t rgb[3];
    if (!r.Bytes(rgb, 3)) return "truncated";
    c = Rgb(rgb[0], rgb[1], rgb[2]);
  }
  s.pixels.resize(n);
  std::size_t i = 0;
  while (r.left() > 0) {
    const std::uint32_t token = r.Leb128();
    const std::size_t length = token >> 1;
    // i never exceeds n, so n - i cannot wrap, and a passing length stays inside the pixels.
    // Length 0, from token 0 or 1, is refused because it would draw nothing.
    if (!r.ok() || length == 0 || length > n - i) return "picture does not fit its size";
    if (token & 1) {
      if (i < w) return "picture copies above its first row";
      // Goes pixel by pixel in rising order because a copy may be longer than a row: with a width
      // of 768, a copy of 1536 repeats the row above twice, its second half reading what the first
      // half has just written.
      for (std::size_t k = 0; k < length; ++k, ++i) s.pixels[i] = s.pixels[i - w];
      continue;
    }
    Color c;
    if (colours > 0) {
      const std::uint8_t index = r.U8();
      // The index must lie within the table read above: with 12 colours, 0..11 pass and 12 is
      // refused.
      if (!r.ok() || index >= colours) return "picture's colour index";
      c = table[index];
    } else {
      std::uint8_t rgb[3];
      if (!r.Bytes(rgb, 3)) return "truncated";
      c = Rgb(rgb[0], rgb[1], rgb[2]);
    }
    std::fill_n(s.pixels.begin() + static_cast<std::ptrdiff_t>(i), length, c);
    i += length;
  }
  // The tokens may run out before the picture is full, which the checks inside the loop cannot
  // notice.
  if (i != n) return "picture does not fit its size";
  return "";
}

// A reader for each format this program takes up, by its number: a later
// format adds one, and a game kept in an earlier one still comes back.
struct FormatReader {
  std::uint16_t format;
  std::string (*read)(Reader&, Snapshot&);
};
constexpr FormatReader kReaders[] = {{1, ReadFormat1}};

}  // namespace

std::string Decode(const std::uint8_t* data, std::size_t size, Snapshot& out) {
  // Eight bytes are the least that hold the signature and the checksum. The size is tested first,
  // since the comparison here and the read of the last four bytes below depend on it.
  if (size < sizeof kMagic + 4 || std::memcmp(data, kMagic, sizeof kMagic) != 0) return "not a kept game";
  std::uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored |= static_cast<std::uint32_t>(data[size - 4 + i]) << (8 * i);
  // The format comes first, so that one without a reader is told as such
  // even when its layout differs; then the checksum guards everything.
  Reader r(data + sizeof kMagic, size - sizeof kMagic - 4);
  // Filled locally and moved to out at the very end, so a failed decode leaves the caller's
  // snapshot unchanged.
  Snapshot s;
  s.format = r.U16();
  if (!r.ok()) return "truncated";
  const FormatReader* reader = nullptr;
  for (const FormatReader& f : kReaders)
    if (f.format == s.format) reader = &f;
  if (!reader) return "format version " + std::to_string(s.format) + ", which this program cannot read";
  // The program that kept it is told, not asked for: any build reads
  // every format it has a reader for.
  const std::uint8_t length = r.U8();
  s.program.resize(length);
  if (!r.Bytes(s.program.data(), length)) return "truncated";
  // The last four bytes are the checksum itself and are left out of the sum. The test comes before
  // the format's reader runs, so damaged fields are reported as a mismatch and not as some odd
  // value.
  if (Crc32(data, size - 4) != stored) return "checksum mismatch";
  const std::string why = reader->read(r, s);
  if (!why.empty()) return why;
  // Read, it is a game of this program's format.
  s.format = kSnapshotFormat;
  out = std::move(s);
  return "";
}

// Returns the first reason against the snapshot. A matching checksum shows that the bytes arrived
// as written, not that they make up a playable game, so the values are tested here before Apply
// puts them into the form without further tests.
std::string Check(const Snapshot& s) {
  if (s.format != kSnapshotFormat) return "format version " + std::to_string(s.format);
  // Counts the on-board cells by owner, to be compared with the counters below. The range test
  // comes first because v is used as the index.
  std::array<int, 3> owned{};
  for (Cell c = 0; c < kSlots; ++c) {
    const std::int32_t v = s.board[c];
    if (!IsOnBoard(c)) {
      if (v != kOffBoard) return "slot " + std::to_string(c) + " is off the board but holds " + std::to_string(v);
    } else if (v < 0 || v > 2) {
      return "cell " + std::to_string(c) + " holds " + std::to_string(v);
    } else {
      ++owned[v];
    }
  }
  for (const std::int32_t v : s.panelCount)
    if (v < 0 || v > kOnBoardCells) return "counter " + std::to_string(v);
  // The three were limited to 0..108 just before, so the sum cannot overflow.
  if (s.panelCount[0] + s.panelCount[1] + s.panelCount[2] != kOnBoardCells) return "counters do not add up to 108";
  if (s.panelCount[0] != owned[0]) return "the empty counter disagrees with the board";
  if (s.playerKind[0] != -1) return "player kind [0] " + std::to_string(s.playerKind[0]);
  for (int p = 1; p <= 2; ++p)
    if (s.playerKind[p] < 0 || s.playerKind[p] > 6) return "player kind " + std::to_string(s.playerKind[p]);
  if (s.turn != 1 && s.turn != 2) return "turn " + std::to_string(s.turn);
  if (!KnownState(s.state)) return "state " + std::to_string(s.state);
  // A saved state is either 0 or one that the timer drives; together with the next test that
  // leaves 0, 110, 121, 128 and 129.
  if (s.savedState != 0 && s.savedState <= 100) return "saved state " + std::to_string(s.savedState);
  if (s.savedState != 0 && !KnownState(s.savedState)) return "saved state " + std::to_string(s.savedState);
  if (!KnownCursor(s.savedCursor) || !KnownCursor(s.cursor)) return "unknown cursor";
  if (!KnownHover(s.hover) || !KnownHover(s.prevHover)) return "unknown hover code";
  if (s.messageLine < 0 || s.messageLine > 3) return "message line " + std::to_string(s.messageLine);
  // The bonus is 0 or 5, and the colours of Shape1 have to show the same: both green for 0, maroon
  // and red for 5.
  if (s.strengthBonus == 0) {
    if (s.pen != kBackgroundGreen || s.brush != kBackgroundGreen) return "the strip disagrees with the bonus";
  } else if (s.strengthBonus == 5) {
    if (s.pen != kMaroon || s.brush != kPureRed) return "the strip disagrees with the bonus";
  } else {
    return "strength bonus " + std::to_string(s.strengthBonus);
  }
  // The timer runs in every state it drives, never under a prompt, after
  // the game or in setup, and in state 0 either way.
  if (s.state > 100 && !s.timerEnabled) return "a timer-driven state with the timer stopped";
  if (s.state >= 1 && s.state <= 6 && s.timerEnabled) return "the timer runs in a state of the mouse";

  if (s.flipCursor < 0 || s.flipCursor >= kFlipListSize) return "flip cursor " + std::to_string(s.flipCursor);
  // Panels are also half shown when a prompt interrupted the turning, which savedState then tells.
  // In that time the two players' counters may differ from the board, so they are compared with it
  // outside an animation only; the empty counter must agree in both cases.
  const bool animating = s.state == TfrmKovMain::kFlipping ||
                         ((s.state == TfrmKovMain::kNewGamePrompt || s.state == TfrmKovMain::kEndPromptInGame) &&
                          s.savedState == TfrmKovMain::kFlipping);
  if (animating) {
    // The animation must reach the record's end, past a placed cell.
    if (s.flipCursor < 1 || s.flipList[0] == kNoCell) return "an animation without a placement";
    // The search starts at the cursor: with {102, 103, -1} a cursor of 1 still has 103 to show,
    // and 2 stands on the marker itself, which passes too.
    const auto end = std::find(s.flipList.begin() + s.flipCursor, s.flipList.end(), kNoCell);
    if (end == s.flipList.end()) return "an animation that never ends";
    // Only the record up to its end marker is read; what lies behind it is
    // left from earlier placements.
    for (auto c = s.flipList.begin(); c != end; ++c)
      if (!IsOnBoard(*c)) return "placement record holds slot " + std::to_string(*c);
  } else if (s.panelCount[1] != owned[1] || s.panelCount[2] != owned[2]) {
    return "the counters disagree with the board";
  }
  // Apply computes its index from width and height, so the number of pixels has to match them.
  if (s.pixels.size() != static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height))
    return "picture size";
  for (const Color c : s.pixels)
    if (c > 0xFFFFFFu) return "picture colour";
  return "";
}

// Expects a snapshot that passed Check and a form whose arrays exist, as it copies into them.
// Nothing is tested here, so RestoreGame is the way in for bytes from outside.
void Apply(const Snapshot& s, TfrmKovMain& form) {
  *form.board = s.board;
  *form.panelCount = s.panelCount;
  *form.playerKind = s.playerKind;
  form.turn = s.turn;
  form.state = s.state;
  form.savedState = s.savedState;
  form.savedCursor = s.savedCursor;
  form.hover = s.hover;
  form.prevHover = s.prevHover;
  form.messageLine = s.messageLine;
  form.flipCursor = s.flipCursor;
  form.strengthBonus = s.strengthBonus;
  // Replaces the record shared by the whole program, from which the turning of panels goes on at
  // flipCursor.
  flipList = s.flipList;
  form.rng().SetState(s.rng);
  form.SetCursor(s.cursor);
  form.Shape1.SetPenColor(s.pen);
  form.Shape1.SetBrushColor(s.brush);
  Canvas& canvas = form.imgScreen.canvas();
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) canvas.SetPixel(x, y, s.pixels[static_cast<std::size_t>(y) * s.width + x]);
  // Off and on again: a running timer starts a full interval, as after a
  // press that leaves a timer-driven state.
  form.tmrTimer.SetEnabled(false);
  form.tmrTimer.SetEnabled(s.timerEnabled);
}

// The form must still have its arrays, which CaptureFields reads without a test; HoldsAGame can be
// asked beforehand.
std::vector<std::uint8_t> SaveGame(TfrmKovMain& form) { return Encode(Capture(form)); }

std::string RestoreGame(TfrmKovMain& form, const std::uint8_t* data, std::size_t size) {
  // Apply writes through the form's arrays, so a form that is not yet created or already closed is
  // refused before any decoding.
  if (!form.board || form.closed()) return "no game to take it up";
  Snapshot s;
  std::string why = Decode(data, size, s);
  if (why.empty()) why = Check(s);
  if (!why.empty()) return why;
  Apply(s, form);
  return "";
}

// Tells whether there is a game worth keeping. A finished game and one under a prompt count as
// well; setup, its END prompt and a form that has quit do not. The board is tested first, so the
// call is allowed before FormCreate.
bool HoldsAGame(const TfrmKovMain& form) {
  return form.board && !form.closed() && form.state != TfrmKovMain::kSetup &&
         form.state != TfrmKovMain::kEndPromptInSetup && form.state != TfrmKovMain::kQuit;
}

}  // namespace lumovar
