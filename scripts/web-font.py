"""The web page's cell font: the game's face cut down to the characters the
game draws, drawing the same pixels as the whole face. Run by
scripts/web-font.sh with Debian's python3 and python3-fonttools.

  web-font.py chars ROOT
      the characters kept, one a line: code point, character, name
  web-font.py selftest
      checks the literal scanner against its table of cases
  web-font.py build ROOT SOURCE_FONT COPYRIGHT OUT_DIR
      writes the font, its licence and a README into OUT_DIR; prints the
      font's path

ROOT is the source tree; COPYRIGHT is the face's Debian copyright file, which
holds the licence text and where the face comes from.
"""

import os
import re
import sys
import unicodedata

# The game's C++ sources: every folder of the tree but the tests' and the
# build folders', so that a text moved to another folder is still found.
SOURCE_SUFFIXES = (".cpp", ".h")
SKIPPED_FOLDERS = ("tests",)
# Kept whatever the scan finds: printable ASCII, its full-width forms
# (U+FF01..U+FF5E, the style of the game's captions) and the ideographic
# space, so that a text put together at run time finds its glyphs too.
ALWAYS_KEPT = [(0x20, 0x7E), (0xFF01, 0xFF5E), (0x3000, 0x3000)]

FONT_FILE = "cell-font.ttf"
LICENCE_FILE = "IPA_Font_License_Agreement_v1.0.txt"
README_FILE = "README-cell-font.txt"
SOURCE_FAMILY = "IPAGothic"
# The licence's Article 3.1(4): a derived font, its names and its file may
# not use or include the original's name.
FAMILY = "Lumovar Cells"
STYLE = "Regular"
POSTSCRIPT = "LumovarCells-Regular"

# Read by FreeType's TrueType rasteriser: they must come through unchanged.
UNCHANGED_TABLES = ["fpgm", "prep", "cvt ", "gasp", "hdmx", "VDMX"]

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
PP_NUMBER = re.compile(r"\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*")
RAW_OPEN = re.compile(r'"([^()\\\s]{0,16})\(')
SIMPLE_ESCAPES = {"n": 10, "t": 9, "r": 13, "a": 7, "b": 8, "f": 12, "v": 11,
                  "\\": 92, "'": 39, '"': 34, "?": 63}


def decode_escapes(body, utf8):
    """The characters a literal's body stands for. In a narrow (UTF-8)
    literal, \\x and octal escapes are bytes of the UTF-8 text; a malformed
    sequence draws as U+FFFD, as the game's decoder does."""
    out = bytearray() if utf8 else []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\" or i + 1 == len(body):
            if utf8:
                out += c.encode("utf-8")
            else:
                out.append(ord(c))
            i += 1
            continue
        e = body[i + 1]
        if e in "uU":
            digits = 4 if e == "u" else 8
            cp = int(body[i + 2:i + 2 + digits], 16)
            i += 2 + digits
            if utf8:
                out += chr(cp).encode("utf-8", "surrogatepass")
            else:
                out.append(cp)
            continue
        if e == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            unit = int(m.group(0), 16)
            i += 2 + len(m.group(0))
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            unit = int(m.group(0), 8)
            i += 1 + len(m.group(0))
        elif e in SIMPLE_ESCAPES:
            unit = SIMPLE_ESCAPES[e]
            i += 2
        else:
            # An unknown escape stands for its character (and a warning).
            i += 1
            continue
        if utf8:
            out.append(unit & 0xFF)
        else:
            out.append(unit)
    if utf8:
        return bytes(out).decode("utf-8", "replace")
    return "".join(chr(u) for u in out if u < 0x110000)


def quoted_end(text, start, quote):
    """Index of the closing quote of a literal whose body starts at start."""
    i = start
    while i < len(text):
        if text[i] == "\\":
            i += 2
        elif text[i] == quote or text[i] == "\n":
            return i
        else:
            i += 1
    return len(text)


def literal_texts(text):
    """The texts of the string and character literals of C++ source, with
    comments, numbers (digit separators included) and names skipped."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            i = PP_NUMBER.match(text, i).end()
        elif c in "\"'" or IDENT.match(text, i):
            prefix = ""
            if c not in "\"'":
                prefix = IDENT.match(text, i).group(0)
                i += len(prefix)
                if i >= n or text[i] not in "\"'" or prefix.rstrip("R") not in ("", "u8", "u", "U", "L"):
                    continue
            utf8 = prefix.rstrip("R") in ("", "u8")
            quote = text[i]
            raw = prefix.endswith("R") and quote == '"' and RAW_OPEN.match(text, i)
            if raw:
                close = ")" + raw.group(1) + '"'
                start = raw.end()
                end = text.find(close, start)
                end = n if end < 0 else end
                body = text[start:end]
                yield body
                i = end + len(close)
            else:
                end = quoted_end(text, i + 1, quote)
                yield decode_escapes(text[i + 1:end], utf8)
                i = end + 1
        else:
            i += 1


def game_sources(root):
    """The C++ sources under root, tests and build folders left out."""
    paths = []
    for parent, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS and
                         not d.startswith((".", "build")))
        paths += [os.path.join(parent, f) for f in files if f.endswith(SOURCE_SUFFIXES)]
    return sorted(paths)


def character_set(root):
    """The characters always kept and every other character of the game's
    literals."""
    chars = {chr(c) for low, high in ALWAYS_KEPT for c in range(low, high + 1)}
    paths = game_sources(root)
    if not any(os.path.relpath(p, root).startswith("game" + os.sep) for p in paths):
        sys.exit("web-font: no game sources under " + root)
    for path in paths:
        with open(path, encoding="utf-8") as source:
            for literal in literal_texts(source.read()):
                chars.update(ch for ch in literal if ord(ch) > 0x7E)
    # Control characters in a literal are never drawn as glyphs.
    return sorted(ch for ch in chars if unicodedata.category(ch) != "Cc")


# The scanner's cases: a source text and the characters beyond ASCII it
# must find (selftest).
SCANNER_CASES = [
    ('f("Ｅ Ｎ Ｄ？");', "ＥＮＤ？"),
    ('// “not a text” "ａ"\n/* ✗ "ｂ" */ x = 1;', ""),
    ('u8"→" R"x(「")x" u8R"(」)" L"Ω"', "→「」Ω"),
    (r'"\u2605" "\xE2\x98\x86" "\U0001F600"', "★☆\U0001F600"),
    (r'"\xFF"', "\uFFFD"),
    ("""c = '"'; n = 1'000; // ÿ'\ns = "ä"; r = u'é';""", "äé"),
    (r'"http://ｃ/* ｄ */" "a\"ü"', "ｃｄü"),
]


def selftest():
    failed = 0
    for source, expected in SCANNER_CASES:
        found = "".join(sorted({ch for t in literal_texts(source) for ch in t if ord(ch) > 0x7E}))
        if found != "".join(sorted(expected)):
            print("scanner: %r gave %r, not %r" % (source, found, expected))
            failed += 1
    if failed:
        sys.exit(1)
    print("scanner: %d cases" % len(SCANNER_CASES))


def char_lines(chars):
    return ["U+%04X\t%s\t%s" % (ord(ch), ch, unicodedata.name(ch, "?")) for ch in chars]


def licence_and_source(copyright_path):
    """The IPA-1 licence text and the upstream address from a Debian
    (machine-readable) copyright file."""
    with open(copyright_path, encoding="utf-8") as f:
        paragraphs = re.split(r"\n[ \t]*\n", f.read())
    source = ""
    for line in paragraphs[0].splitlines():
        if line.startswith("Source:"):
            source = line[len("Source:"):].strip()
    for paragraph in paragraphs:
        lines = paragraph.strip("\n").splitlines()
        if lines and lines[0].strip() == "License: IPA-1" and len(lines) > 1:
            body = [("" if l.strip() == "." else l[1:]) for l in lines[1:]]
            return "\n".join(body).rstrip() + "\n", source
    sys.exit("web-font: no IPA-1 licence text in " + copyright_path)


def build(root, source_font, copyright_path, out_dir):
    from fontTools import subset, version as fonttools_version
    from fontTools.ttLib import TTFont

    chars = character_set(root)
    original = TTFont(source_font, lazy=True)
    family = original["name"].getDebugName(1)
    if family != SOURCE_FAMILY:
        sys.exit("web-font: %s holds %s, not %s (Debian package fonts-ipafont-gothic)"
                 % (source_font, family, SOURCE_FAMILY))
    version = original["name"].getDebugName(5)
    cmap = original.getBestCmap()
    missing = [line for ch, line in zip(chars, char_lines(chars)) if ord(ch) not in cmap]
    if missing:
        sys.exit("web-font: %s has no glyph for:\n  %s" % (source_font, "\n  ".join(missing)))

    options = subset.Options()
    options.hinting = True
    # A missing character draws .notdef's box; it must stay the same box.
    options.notdef_outline = True
    # Bounding boxes, maxp and timestamps as in the original: the glyph
    # headers' boxes place the hinting's phantom points.
    options.recalc_bounds = False
    options.recalc_timestamp = False
    # FreeType draws glyphs by character alone: no substitutions, so no
    # glyphs reached only through them.
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "BASE", "JSTF"]
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    options.name_languages = ["*"]
    options.name_legacy = True
    font = subset.load_font(source_font, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(ch) for ch in chars])
    subsetter.subset(font)

    names = font["name"]
    new_names = {1: FAMILY, 2: STYLE, 3: "%s %s %s" % (FAMILY, STYLE, version),
                 4: "%s %s" % (FAMILY, STYLE), 6: POSTSCRIPT}
    for record in names.names:
        if record.nameID in new_names:
            record.string = new_names[record.nameID]
    for record in names.names:
        if SOURCE_FAMILY.lower() in record.toUnicode().lower() or "ゴシック" in record.toUnicode():
            sys.exit("web-font: name %d still names the original" % record.nameID)

    os.makedirs(out_dir, exist_ok=True)
    font_path = os.path.join(out_dir, FONT_FILE)
    # Written aside and checked first, so that a failed check leaves no font.
    font.save(font_path + ".part")
    try:
        check_unchanged(original, font_path + ".part")
    except SystemExit:
        os.remove(font_path + ".part")
        raise
    os.replace(font_path + ".part", font_path)

    licence, upstream = licence_and_source(copyright_path)
    with open(os.path.join(out_dir, LICENCE_FILE), "w", encoding="utf-8") as f:
        f.write(licence)
    with open(os.path.join(out_dir, README_FILE), "w", encoding="utf-8") as f:
        f.write(readme(version, upstream, fonttools_version, chars))
    print(font_path)


def check_unchanged(original, font_path):
    """The tables and metrics the rasteriser reads, and every kept glyph's
    outline and instructions, as in the original."""
    from fontTools.ttLib import TTFont

    font = TTFont(font_path)
    for tag in UNCHANGED_TABLES:
        if (tag in original) != (tag in font) or (
                tag in original and tag != "hdmx" and  # hdmx rows follow the glyphs kept
                original.reader[tag] != font.reader[tag]):
            sys.exit("web-font: the table %r did not come through unchanged" % tag)
    fields = [("head", "unitsPerEm"), ("hhea", "ascent"), ("hhea", "descent"),
              ("hhea", "lineGap"), ("OS/2", "sTypoAscender"), ("OS/2", "sTypoDescender"),
              ("OS/2", "usWinAscent"), ("OS/2", "usWinDescent")]
    for tag, field in fields:
        if getattr(original[tag], field) != getattr(font[tag], field):
            sys.exit("web-font: %s.%s changed" % (tag, field))
    old_glyf, new_glyf = original["glyf"], font["glyf"]
    old_cmap, new_cmap = original.getBestCmap(), font.getBestCmap()
    pairs = [(".notdef", font.getGlyphOrder()[0])]
    pairs += [(old_cmap[cp], name) for cp, name in new_cmap.items()]
    for old_name, new_name in pairs:
        a, b = old_glyf[old_name], new_glyf[new_name]
        a.expand(old_glyf)
        b.expand(new_glyf)
        same = (a.numberOfContours == b.numberOfContours and
                box(a) == box(b) and
                outline(a, old_glyf) == outline(b, new_glyf) and
                (a.program.getBytecode() if hasattr(a, "program") else b"") ==
                (b.program.getBytecode() if hasattr(b, "program") else b"") and
                original["hmtx"][old_name] == font["hmtx"][new_name])
        if not same:
            sys.exit("web-font: the glyph %s changed" % old_name)


def box(glyph):
    return tuple(getattr(glyph, k, None) for k in ("xMin", "yMin", "xMax", "yMax"))


def outline(glyph, glyf):
    """Points, contour ends and on-curve flags."""
    coords, ends, flags = glyph.getCoordinates(glyf)
    return list(coords), list(ends), [f & 1 for f in flags]


def readme(version, upstream, fonttools_version, chars):
    kept = {chr(c) for low, high in ALWAYS_KEPT for c in range(low, high + 1)}
    others = "".join(ch for ch in chars if ch not in kept) or "(none)"
    return f"""{FONT_FILE}: the cell font of Lumovar's web page

This font is a Derived Program of IPAGothic ({version}), in the words of the
IPA Font License Agreement v1.0, and is licensed under that Agreement; its
text is in {LICENCE_FILE}, beside this file.

What was changed (by Lumovar's scripts/web-font.sh, with fontTools
{fonttools_version}):
  - Only the glyphs of these characters were kept, with .notdef: printable
    ASCII (U+0020..U+007E), its full-width forms (U+FF01..U+FF5E), the
    ideographic space (U+3000) and the other characters of the game's
    texts: {others}
  - The font is renamed: family "{FAMILY}", full name "{FAMILY} {STYLE}",
    PostScript name "{POSTSCRIPT}", file {FONT_FILE}.
  - The glyph substitution and definition tables (GSUB, GDEF) and the glyph
    names were left out; the character maps hold only the characters above.
Unchanged: the glyph outlines, the hinting (fpgm, prep, cvt and each glyph's
instructions), gasp, units per em, the ascender, descender and other vertical
metrics, the advance widths and the copyright notice. No other file was made
in the making of this font.

The original: IPAGothic, the file ipag.ttf of IPAfont00303 from
{upstream or "the IPA font's upstream site"}, also in Debian's package
fonts-ipafont-gothic. To use the original instead, put ipag.ttf in the place
of {FONT_FILE}, under that file name; it draws the same pixels.
"""


def main(argv):
    if len(argv) == 3 and argv[1] == "chars":
        print("\n".join(char_lines(character_set(argv[2]))))
    elif len(argv) == 2 and argv[1] == "selftest":
        selftest()
    elif len(argv) == 6 and argv[1] == "build":
        build(*argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
