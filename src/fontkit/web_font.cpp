/*
 * Turns glyph shapes into one OpenType file with CFF outlines, held in memory, and lists the
 * tables of such a file. FkWriteWebFont checks the limits, sorts and filters the character map,
 * then encodes each glyph as a charstring with its box and advance. Those facts are folded into a
 * font-wide summary that several tables share, so the glyphs are encoded before the tables are
 * built. Assemble comes last, because the directory offsets and the file checksum depend on the
 * finished tables. No state outlives a call.
 */
#include "fontkit/web_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "fontkit/sfnt_writer.h"

namespace zolf {
namespace {

using Buffer = std::vector<uint8_t>;

// The array bound of 5 admits four characters and the terminator, so a longer tag does not
// compile. The casts through uint8_t keep a char with its high bit set from being sign-extended.
// Tag("head") gives 0x68656164.
constexpr uint32_t Tag(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// High byte first, as both sfnt and CFF data require. Bits above the low 16 are dropped, so a
// caller brings the value into range first.
void Put16(Buffer& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void Put32(Buffer& out, uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}
void PutS16(Buffer& out, int32_t value) { Put16(out, static_cast<uint16_t>(value)); }
// Overwrites bytes that are already in the buffer: at + 4 must not pass the end of out.
void Set32(Buffer& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}
uint32_t Get32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}
uint16_t Get16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

// lround takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3, before the limits of a
// signed 16-bit field are applied.
int32_t Clamp16(double value) {
  return static_cast<int32_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

// --- CFF -------------------------------------------------------------------------------------

// A DICT operand (Compact Font Format, "DICT Data", table 3).
void DictInteger(Buffer& out, int32_t value) {
  // One byte from 32 to 246, with 0 written as 139.
  if (value >= -107 && value <= 107) {
    out.push_back(static_cast<uint8_t>(value + 139));
  } else if (value >= 108 && value <= 1131) {
    // 1000 - 108 is 892, or 3 * 256 + 124, so 1000 is written as 250, 124.
    out.push_back(static_cast<uint8_t>(((value - 108) >> 8) + 247));
    out.push_back(static_cast<uint8_t>((value - 108) & 0xFF));
  } else if (value >= -1131 && value <= -108) {
    // The mirror of the case above, on the magnitude: -1000 is written as 254, 124.
    out.push_back(static_cast<uint8_t>(((-value - 108) >> 8) + 251));
    out.push_back(static_cast<uint8_t>((-value - 108) & 0xFF));
  } else if (value >= -32768 && value <= 32767) {
    out.push_back(28);
    Put16(out, static_cast<uint16_t>(value));
  } else {
    out.push_back(29);
    Put32(out, static_cast<uint32_t>(value));
  }
}

// An offset in the five-byte form, so that a DICT keeps its size when offsets change.
void DictOffset(Buffer& out, uint32_t value) {
  // DictInteger would write 5 as one byte and 1000 as two; here both take five. MakeCFF depends on
  // that when it measures the Top DICT before it knows the offsets.
  out.push_back(29);
  Put32(out, value);
}

// A Type 2 charstring operand: an integer of at most 16 bits.
void CharStringInteger(Buffer& out, int32_t value) {
  // The short forms mean the same in a DICT and in a charstring, but byte 29 calls a global
  // subroutine in a charstring. Larger values must therefore not reach the five-byte branch of
  // DictInteger.
  if (value >= -1131 && value <= 1131) {
    DictInteger(out, value);
  } else {
    out.push_back(28);
    Put16(out, static_cast<uint16_t>(std::clamp(value, -32768, 32767)));
  }
}

// A CFF INDEX: the count, the width of an offset, one offset more than there are items, then the
// data. Offsets count from the byte before the data, so the first is 1; items of 3 and 2 bytes
// give 1, 4, 6. An empty INDEX is the two count bytes alone.
Buffer Index(const std::vector<Buffer>& items) {
  Buffer out;
  Put16(out, static_cast<uint32_t>(items.size()));
  if (items.empty()) return out;
  size_t total = 1;
  for (const Buffer& item : items) total += item.size();
  // total is the last and largest offset, so it sets the width of them all: 254 bytes of data end
  // at 255 and need one byte, 255 bytes end at 256 and need two.
  const int size = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
  out.push_back(static_cast<uint8_t>(size));
  size_t offset = 1;
  const auto put = [&](size_t value) {
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(offset);
  // The end of one item is also the start of the next, so a single running value serves for both.
  for (const Buffer& item : items) put(offset += item.size());
  for (const Buffer& item : items) out.insert(out.end(), item.begin(), item.end());
  return out;
}

// The bounds of the points added so far. The empty flag tells a blank glyph from one with a point
// at the origin, and lets the first point set all four edges; otherwise the initial zeros would
// stretch a glyph spanning 200 to 400 back to 0.
struct Box {
  int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  bool empty = true;
  void Add(int32_t x, int32_t y) {
    if (empty) {
      x_min = x_max = x;
      y_min = y_max = y;
      empty = false;
      return;
    }
    x_min = std::min(x_min, x), x_max = std::max(x_max, x);
    y_min = std::min(y_min, y), y_max = std::max(y_max, y);
  }
};

// What the tables need to know of one glyph, in the whole units that were written to the
// charstring, so that hmtx, hhea and head are derived from the rounded points and not from the
// caller's floats.
struct GlyphFacts {
  Buffer charstring;
  Box box;
  int32_t advance = 0;
};

// The charstring of one glyph, with its width first (nominalWidthX is 0), its points rounded to
// whole units, each step measured from the rounded point before.
GlyphFacts MakeCharString(const FkWebGlyph& glyph) {
  GlyphFacts facts;
  // The range of the unsigned advance in hmtx; a negative advance becomes 0.
  facts.advance = std::clamp(static_cast<int32_t>(std::lround(glyph.advance)), 0, 0xFFFF);
  Buffer& out = facts.charstring;
  CharStringInteger(out, facts.advance);
  bool width_written = false;
  int32_t x = 0, y = 0;
  size_t at = 0;
  const auto step = [&]() {
    // Positions are rounded, not steps, so errors do not add up: points at 0.4, 0.8 and 1.2 round
    // to 0, 1 and 1, while three rounded steps of 0.4 would never leave 0.
    const int32_t nx = Clamp16(glyph.coordinates[at]), ny = Clamp16(glyph.coordinates[at + 1]);
    at += 2;
    CharStringInteger(out, nx - x);
    CharStringInteger(out, ny - y);
    x = nx, y = ny;
    // Control points of curves are added too, so the box may reach past the drawn curve.
    facts.box.Add(x, y);
  };
  for (const FkWebVerb verb : glyph.verbs) {
    const size_t points = verb == FkWebVerb::kCurve ? 3 : 1;
    // A verb without all its points ends the glyph: the verbs before it are kept and endchar still
    // follows. step() reads coordinates without a test of its own and depends on this one.
    if (at + 2 * points > glyph.coordinates.size()) break;
    if (verb != FkWebVerb::kMove && !width_written) {
      // A shape that does not begin with a move starts at the origin.
      out.push_back(21);
      CharStringInteger(out, 0);
      CharStringInteger(out, 0);
      width_written = true;
    }
    for (size_t i = 0; i < points; ++i) step();
    // rmoveto, rlineto or rrcurveto. An operator after each segment clears the operands, which
    // keeps their number far below the Type 2 limit of 48.
    out.push_back(verb == FkWebVerb::kMove ? 21 : verb == FkWebVerb::kLine ? 5 : 8);
    width_written = true;
  }
  out.push_back(14);  // endchar
  return facts;
}

// A PostScript name of at most 63 printable ASCII bytes without delimiters.
std::string PostScriptName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // The test for bytes above 32 also excludes a zero byte, which strchr would find as the
    // terminator of its list. "My Font (1)" becomes "MyFont1".
    if (byte > 32 && byte < 127 && !std::strchr("[](){}<>/%", c)) out += c;
    if (out.size() == 63) break;
  }
  return out.empty() ? std::string("Untitled") : out;
}

// Lays out the header and the Name, Top DICT, String and Global Subr INDEXes in the fixed order
// CFF asks for, then the charset, charstrings and Private DICT, which a reader finds through
// offsets in the Top DICT counted from the start of the table.
Buffer MakeCFF(const std::string& name, const std::vector<GlyphFacts>& glyphs, const Box& box) {
  // Version 1.0, a header of 4 bytes, offsets of up to 4 bytes.
  Buffer header = {1, 0, 4, 4};
  const Buffer names = Index({Buffer(name.begin(), name.end())});
  std::vector<Buffer> strings;
  // Glyph 0 is .notdef, whose name CFF predefines, so the string at index i - 1 names glyph i.
  for (size_t i = 1; i < glyphs.size(); ++i) {
    const std::string text = "g" + std::to_string(i);
    strings.emplace_back(text.begin(), text.end());
  }
  const Buffer string_index = Index(strings);
  const Buffer global_subrs = Index({});
  Buffer charset;
  if (glyphs.size() > 1) {
    // Format 2 gives a first string number and how many follow it. Five glyphs have the strings g1
    // to g4, numbers 391 to 394, so the range is 391 and 3 more.
    charset = {2};
    Put16(charset, 391);  // the first custom string
    Put16(charset, static_cast<uint32_t>(glyphs.size() - 2));
  } else {
    // With .notdef alone there is nothing to list, since a charset leaves glyph 0 out.
    charset = {0};
  }
  std::vector<Buffer> charstrings;
  for (const GlyphFacts& glyph : glyphs) charstrings.push_back(glyph.charstring);
  const Buffer charstring_index = Index(charstrings);
  // Byte 139 is the operand 0, and 20 and 21 are the operators. With a nominal width of 0 the
  // number at the head of a charstring is the advance itself.
  const Buffer private_dict = {139, 20, 139, 21};  // defaultWidthX 0, nominalWidthX 0

  // In a DICT the operands precede their operator: 15 is the charset, 17 the charstrings, and 18
  // the Private DICT, which takes a size and then an offset.
  const auto top_dict = [&](uint32_t charset_at, uint32_t charstrings_at, uint32_t private_at) {
    Buffer dict;
    DictInteger(dict, box.x_min);
    DictInteger(dict, box.y_min);
    DictInteger(dict, box.x_max);
    DictInteger(dict, box.y_max);
    dict.push_back(5);  // FontBBox
    DictOffset(dict, charset_at);
    dict.push_back(15);
    DictOffset(dict, charstrings_at);
    dict.push_back(17);
    DictOffset(dict, static_cast<uint32_t>(private_dict.size()));
    DictOffset(dict, private_at);
    dict.push_back(18);
    return dict;
  };
  // The offsets depend on the size of the DICT that holds them. A trial DICT with zero offsets has
  // the final size, because DictOffset has a fixed width and the box does not change.
  const size_t top_size = Index({top_dict(0, 0, 0)}).size();
  const size_t charset_at =
      header.size() + names.size() + top_size + string_index.size() + global_subrs.size();
  const size_t charstrings_at = charset_at + charset.size();
  const size_t private_at = charstrings_at + charstring_index.size();
  const Buffer top =
      Index({top_dict(static_cast<uint32_t>(charset_at), static_cast<uint32_t>(charstrings_at),
                      static_cast<uint32_t>(private_at))});
  Buffer out = header;
  // This order must match the sums above; a part added here without its size there would shift the
  // parts behind it away from their offsets.
  for (const Buffer* part :
       std::initializer_list<const Buffer*>{&names, &top, &string_index, &global_subrs, &charset,
                                            &charstring_index, &private_dict}) {
    out.insert(out.end(), part->begin(), part->end());
  }
  return out;
}

// --- The other tables ------------------------------------------------------------------------

using CharacterMap = std::vector<std::pair<uint32_t, uint16_t>>;

// A format 4 subtable of the basic plane, in segments of codes whose glyphs run alike; empty when
// it would not fit its 16-bit length.
Buffer CmapFormat4(const CharacterMap& characters) {
  struct Segment {
    uint32_t start, end;
    int32_t delta;
  };
  std::vector<Segment> segments;
  for (const auto& [code, glyph] : characters) {
    // The codes are sorted, so the rest are beyond this subtable too. 0xFFFF itself is kept for
    // the closing segment.
    if (code >= 0xFFFF) break;
    const int32_t delta = static_cast<int32_t>(glyph) - static_cast<int32_t>(code);
    // Codes 65, 66, 67 with glyphs 1, 2, 3 share the delta -64 and make one segment; a gap in the
    // codes or a jump in the glyphs starts another.
    if (!segments.empty() && segments.back().end + 1 == code && segments.back().delta == delta) {
      segments.back().end = code;
    } else {
      segments.push_back({code, code, delta});
    }
  }
  // Format 4 must end with a segment for 0xFFFF. Its delta of 1 wraps the code round to glyph 0.
  // It also means that an empty map still yields a valid subtable.
  segments.push_back({0xFFFF, 0xFFFF, 1});
  const size_t count = segments.size();
  // Seven 16-bit header fields, a pad of 2 bytes and four 16-bit arrays. 8,189 segments fit; 8,190
  // would make 65,536 bytes, one more than the length field holds.
  const size_t length = 16 + 8 * count;
  if (length > 0xFFFF) return {};
  // The largest power of two not above count, and its exponent, for a reader's binary search. Five
  // segments give 4 and 2, so the fields below become 8, 2 and 2.
  uint32_t search = 1, selector = 0;
  while (search * 2 <= count) search *= 2, ++selector;
  Buffer out;
  Put16(out, 4);
  Put16(out, static_cast<uint32_t>(length));
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(2 * count));
  Put16(out, 2 * search);
  Put16(out, selector);
  Put16(out, static_cast<uint32_t>(2 * count - 2 * search));
  for (const Segment& s : segments) Put16(out, s.end);
  Put16(out, 0);
  for (const Segment& s : segments) Put16(out, s.start);
  // Readers add the delta modulo 65,536, so its low 16 bits are enough: code 0xFF00 with glyph 5
  // has delta -65275, stored as 261, and 65280 + 261 wraps to 5.
  for (const Segment& s : segments) PutS16(out, static_cast<int16_t>(s.delta & 0xFFFF));
  // A zero range offset tells the reader to take the glyph from the delta, not from a glyph array.
  for (size_t i = 0; i < count; ++i) Put16(out, 0);
  return out;
}

// Takes all the characters, those of the basic plane included, since a reader that picks this
// subtable does not look in the other. Needs codes sorted and without duplicates.
Buffer CmapFormat12(const CharacterMap& characters) {
  struct Group {
    uint32_t start, end, glyph;
  };
  std::vector<Group> groups;
  for (const auto& [code, glyph] : characters) {
    // A group grows while code and glyph rise together: one that starts at 0x1F600 with glyph 10
    // and has reached 0x1F601 takes 0x1F602 if its glyph is 12.
    if (!groups.empty() && groups.back().end + 1 == code &&
        groups.back().glyph + (code - groups.back().start) == glyph) {
      groups.back().end = code;
    } else {
      groups.push_back({code, code, glyph});
    }
  }
  Buffer out;
  Put16(out, 12);
  Put16(out, 0);
  Put32(out, static_cast<uint32_t>(16 + 12 * groups.size()));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(groups.size()));
  for (const Group& g : groups) Put32(out, g.start), Put32(out, g.end), Put32(out, g.glyph);
  return out;
}

Buffer MakeCmap(const CharacterMap& characters) {
  const Buffer basic = CmapFormat4(characters);
  // The last code is the largest. The comparison includes 0xFFFF because format 4 leaves that code
  // out; an empty basic subtable makes format 12 carry the whole map alone.
  const bool beyond = basic.empty() || (!characters.empty() && characters.back().first >= 0xFFFF);
  std::vector<std::pair<uint32_t, Buffer>> subtables;  // encoding ID, subtable
  // On platform 3, encoding 1 is the basic plane and 10 is all of Unicode. The records must stand
  // in ascending order, so the basic one goes first.
  if (!basic.empty()) subtables.emplace_back(1, basic);
  if (beyond) subtables.emplace_back(10, CmapFormat12(characters));
  Buffer out;
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(subtables.size()));
  // Offsets count from the start of the cmap table: with two subtables the first lies at 20.
  uint32_t offset = static_cast<uint32_t>(4 + 8 * subtables.size());
  for (const auto& [encoding, table] : subtables) {
    Put16(out, 3);
    Put16(out, encoding);
    Put32(out, offset);
    offset += static_cast<uint32_t>(table.size());
  }
  for (const auto& entry : subtables)
    out.insert(out.end(), entry.second.begin(), entry.second.end());
  return out;
}

Buffer MakeName(const FkWebFontInfo& info, const std::string& postscript) {
  const std::string family = info.family.empty() ? postscript : info.family;
  const std::string style = info.style.empty() ? std::string("Regular") : info.style;
  const std::string full = style == "Regular" ? family : family + " " + style;
  // Platform, encoding and language are the same throughout, so ascending name IDs give the order
  // the table requires.
  const std::pair<uint16_t, std::string> records[] = {
      {1, family}, {2, style}, {3, postscript}, {4, full}, {5, "Version 1.000"}, {6, postscript}};
  Buffer strings;
  Buffer out;
  Put16(out, 0);
  Put16(out, std::size(records));
  Put16(out, static_cast<uint32_t>(6 + 12 * std::size(records)));
  for (const auto& [id, text] : records) {
    // Offsets count from the start of the string storage. As each text is cut to 1,000 bytes, the
    // six take at most 12,000 once widened, well within 16-bit fields.
    const size_t at = strings.size();
    // Latin-1 bytes are their own UTF-16 units; others would need a decoding the name lacks.
    for (const char c : text.substr(0, 1000)) Put16(strings, static_cast<unsigned char>(c));
    Put16(out, 3), Put16(out, 1), Put16(out, 0x409), Put16(out, id);
    Put16(out, static_cast<uint32_t>(strings.size() - at));
    Put16(out, static_cast<uint32_t>(at));
  }
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

struct Summary {
  Box box;
  int32_t advance_max = 0, lsb_min = 0, rsb_min = 0, extent_max = 0, average = 0;
  bool any_outline = false;
};

// Glyphs without an outline count towards the advances but not towards the box, bearings or
// extent, where their zeros would mislead.
Summary Summarize(const std::vector<GlyphFacts>& glyphs) {
  Summary s;
  int64_t total = 0, counted = 0;
  bool first = true;
  for (const GlyphFacts& g : glyphs) {
    s.advance_max = std::max(s.advance_max, g.advance);
    // Glyphs of zero width, such as combining marks, do not pull the average down: 500, 700 and 0
    // average 600.
    if (g.advance > 0) total += g.advance, ++counted;
    if (g.box.empty) continue;
    s.box.Add(g.box.x_min, g.box.y_min);
    s.box.Add(g.box.x_max, g.box.y_max);
    const int32_t rsb = g.advance - g.box.x_max;
    // The first outline sets the values outright; compared with the initial 0, a font whose
    // bearings are all positive would report 0 as its minimum.
    s.lsb_min = first ? g.box.x_min : std::min(s.lsb_min, g.box.x_min);
    s.rsb_min = first ? rsb : std::min(s.rsb_min, rsb);
    s.extent_max = first ? g.box.x_max : std::max(s.extent_max, g.box.x_max);
    first = false;
  }
  s.average = counted ? static_cast<int32_t>(total / counted) : 0;
  return s;
}

// The fields have no tags, so their order and widths are the format: version 4 comes to 96 bytes.
Buffer MakeOS2(const FkWebFontInfo& info, const Summary& s, const CharacterMap& characters) {
  const int32_t em = info.units_per_em;
  Buffer out;
  Put16(out, 4);
  PutS16(out, s.average);
  Put16(out, std::clamp<uint32_t>(info.weight, 1, 1000));
  Put16(out, 5);  // medium width
  Put16(out, 0);  // installable
  // Size and offset of subscripts, then of superscripts, each as x and y, then the thickness and
  // position of the strikeout. An em of 1000 gives 650, 600, 0, 70 for the subscript.
  for (const int32_t value : {em * 65 / 100, em * 60 / 100, 0, em * 7 / 100, em * 65 / 100,
                              em * 60 / 100, 0, em * 35 / 100, em * 5 / 100, em * 25 / 100}) {
    PutS16(out, value);
  }
  PutS16(out, 0);                             // family class
  out.insert(out.end(), 10, 0);               // PANOSE: any
  for (int i = 0; i < 4; ++i) Put32(out, 0);  // Unicode ranges: none claimed
  out.insert(out.end(), {'N', 'O', 'N', 'E'});
  uint32_t selection = 0x80;  // USE_TYPO_METRICS
  if (info.italic) selection |= 0x01;
  if (info.bold) selection |= 0x20;
  // The regular bit may not be combined with italic or bold.
  if (!info.italic && !info.bold) selection |= 0x40;
  Put16(out, selection);
  // The map is sorted, so its ends are the lowest and highest codes; a code beyond 16 bits is
  // reported as 0xFFFF.
  const uint32_t first =
      characters.empty() ? 0 : std::min<uint32_t>(characters.front().first, 0xFFFF);
  const uint32_t last =
      characters.empty() ? 0 : std::min<uint32_t>(characters.back().first, 0xFFFF);
  Put16(out, first);
  Put16(out, last);
  PutS16(out, info.ascent);
  PutS16(out, info.descent);
  PutS16(out, info.line_gap);
  Put16(out,
        static_cast<uint32_t>(std::clamp(std::max<int32_t>(info.ascent, s.box.y_max), 0, 0xFFFF)));
  // This field counts downwards as a positive number: a descent of -200 with an outline down to
  // -250 gives 250. Taking the larger matters because Windows may clip glyphs at these two values.
  Put16(out, static_cast<uint32_t>(
                 std::clamp(std::max<int32_t>(-info.descent, -s.box.y_min), 0, 0xFFFF)));
  Put32(out, 1);  // Latin 1
  Put32(out, 0);
  PutS16(out, info.x_height);
  PutS16(out, info.cap_height);
  Put16(out, 0);   // default character
  Put16(out, 32);  // break character
  Put16(out, 0);   // max context
  return out;
}

Buffer MakeHead(const FkWebFontInfo& info, const Summary& s) {
  Buffer out;
  Put32(out, 0x00010000);
  Put32(out, 0x00010000);
  // Must stay at byte 8 of the table, where Assemble patches it.
  Put32(out, 0);  // checkSumAdjustment, set once the file is whole
  Put32(out, 0x5F0F3CF5);
  Put16(out, 0x0009);  // baseline at y 0, integer scaling
  Put16(out, info.units_per_em);
  // Created and modified at a fixed date, 2025-01-01, so that the same font writes the same bytes.
  for (int i = 0; i < 2; ++i) Put32(out, 0), Put32(out, 0xE39A3600);
  PutS16(out, s.box.x_min), PutS16(out, s.box.y_min), PutS16(out, s.box.x_max),
      PutS16(out, s.box.y_max);
  // Bold is bit 0 and italic bit 1 here, unlike in OS/2; both tables read the same two flags and
  // so agree.
  Put16(out, (info.bold ? 1 : 0) | (info.italic ? 2 : 0));
  Put16(out, 8);   // lowest readable size
  PutS16(out, 2);  // mixed directions
  PutS16(out, 0);
  PutS16(out, 0);
  return out;
}

Buffer MakeHhea(const FkWebFontInfo& info, const Summary& s, size_t count) {
  Buffer out;
  Put32(out, 0x00010000);
  PutS16(out, info.ascent);
  PutS16(out, info.descent);
  PutS16(out, info.line_gap);
  Put16(out, static_cast<uint32_t>(s.advance_max));
  PutS16(out, s.lsb_min);
  PutS16(out, s.rsb_min);
  PutS16(out, s.extent_max);
  PutS16(out, 1);  // upright caret
  PutS16(out, 0);
  PutS16(out, 0);
  out.insert(out.end(), 8, 0);
  PutS16(out, 0);
  // The number of advance and bearing pairs in hmtx. FkWriteWebFont writes one for each glyph, so
  // it equals the glyph count.
  Put16(out, static_cast<uint32_t>(count));
  return out;
}

Buffer MakePost(const FkWebFontInfo& info) {
  Buffer out;
  // Version 3 stores no glyph names, so the table ends after its fixed fields.
  Put32(out, 0x00030000);
  // Signed 16.16 fixed point: -12.5 degrees becomes -819200, written as 0xFFF38000.
  Put32(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(info.italic_angle * 65536.0))));
  PutS16(out, -info.units_per_em / 10);
  PutS16(out, info.units_per_em / 20);
  Put32(out, info.fixed_pitch ? 1 : 0);
  out.insert(out.end(), 16, 0);
  return out;
}

Buffer Assemble(std::vector<std::pair<uint32_t, Buffer>> tables) {
  // The directory must be in ascending tag order for binary search; the data follows in the same
  // order.
  std::sort(tables.begin(), tables.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const uint32_t count = static_cast<uint32_t>(tables.size());
  uint32_t search = 1, selector = 0;
  while (search * 2 <= count) search *= 2, ++selector;
  Buffer out;
  Put32(out, Tag("OTTO"));
  Put16(out, count);
  // Nine tables give a search of 8 and a selector of 3, so the fields are 128, 3 and 16.
  Put16(out, search * 16);
  Put16(out, selector);
  Put16(out, count * 16 - search * 16);
  // The data begins behind the 12-byte header and the 16-byte entries: at 156 for nine tables.
  size_t offset = 12 + 16 * count, head_at = 0;
  for (const auto& [tag, data] : tables) {
    Put32(out, tag);
    Put32(out, FkSfntChecksum(data.data(), data.size()));
    Put32(out, static_cast<uint32_t>(offset));
    Put32(out, static_cast<uint32_t>(data.size()));
    if (tag == Tag("head")) head_at = offset;
    // Tables start on multiples of four: a head of 54 bytes takes up 56, though its entry keeps
    // 54. The loop below must pad in the same way, or the offsets written here would miss their
    // tables.
    offset += (data.size() + 3) & ~size_t{3};
  }
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), data.begin(), data.end());
    out.resize((out.size() + 3) & ~size_t{3}, 0);
  }
  // The sum is taken while the adjustment is still zero, as the format defines it, and the
  // subtraction wraps modulo 2^32. A byte changed after this would make the value wrong.
  Set32(out, head_at + 8, kFkSfntChecksumMagic - FkSfntChecksum(out.data(), out.size()));
  return out;
}

}  // namespace

std::vector<uint8_t> FkWriteWebFont(const FkWebFontInfo& info,
                                    const std::vector<FkWebGlyph>& glyphs,
                                    CharacterMap characters) {
  // Glyph counts and indexes are 16 bits wide, and OpenType allows 16 to 16,384 units per em.
  if (glyphs.empty() || glyphs.size() > 0xFFFF || info.units_per_em < 16 ||
      info.units_per_em > 16384) {
    return {};
  }
  // The sort must be stable: pairs with the same code keep the caller's order, which lets unique
  // below keep the first of them.
  std::stable_sort(characters.begin(), characters.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto unusable = [&](const std::pair<uint32_t, uint16_t>& entry) {
    return entry.first > 0x10FFFF || (entry.first >= 0xD800 && entry.first < 0xE000) ||
           entry.second >= glyphs.size();
  };
  // Unusable pairs go before duplicates do, so they cannot displace a good one: in a font of 10
  // glyphs, 65 with glyph 900 followed by 65 with glyph 3 leaves glyph 3.
  characters.erase(std::remove_if(characters.begin(), characters.end(), unusable),
                   characters.end());
  characters.erase(std::unique(characters.begin(), characters.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   characters.end());

  std::vector<GlyphFacts> facts;
  facts.reserve(glyphs.size());
  for (const FkWebGlyph& glyph : glyphs) facts.push_back(MakeCharString(glyph));
  const Summary summary = Summarize(facts);
  const std::string postscript = PostScriptName(info.postscript_name);

  Buffer hmtx;
  for (const GlyphFacts& g : facts) {
    Put16(hmtx, static_cast<uint32_t>(g.advance));
    // The left side bearing is the left edge of the outline, as MakeCFF writes the points
    // unshifted.
    PutS16(hmtx, g.box.empty ? 0 : g.box.x_min);
  }
  Buffer maxp;
  // Version 0.5, the form for CFF outlines, holds the glyph count and nothing else.
  Put32(maxp, 0x00005000);
  Put16(maxp, static_cast<uint32_t>(glyphs.size()));

  std::vector<std::pair<uint32_t, Buffer>> tables;
  tables.emplace_back(Tag("CFF "), MakeCFF(postscript, facts, summary.box));
  tables.emplace_back(Tag("OS/2"), MakeOS2(info, summary, characters));
  tables.emplace_back(Tag("cmap"), MakeCmap(characters));
  tables.emplace_back(Tag("head"), MakeHead(info, summary));
  tables.emplace_back(Tag("hhea"), MakeHhea(info, summary, glyphs.size()));
  tables.emplace_back(Tag("hmtx"), std::move(hmtx));
  tables.emplace_back(Tag("maxp"), std::move(maxp));
  tables.emplace_back(Tag("name"), MakeName(info, postscript));
  tables.emplace_back(Tag("post"), MakePost(info));
  return Assemble(std::move(tables));
}

// The spans point into sfnt, which must outlive them unchanged. Checksums are passed on as stored,
// not compared with the data.
std::vector<FkSfntSpan> FkSfntTableList(const std::vector<uint8_t>& sfnt) {
  if (sfnt.size() < 12) return {};
  const uint32_t count = Get16(sfnt.data() + 4);
  if (sfnt.size() < 12 + 16 * size_t{count}) return {};
  std::vector<FkSfntSpan> tables;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = sfnt.data() + 12 + 16 * i;
    const uint32_t offset = Get32(entry + 8), length = Get32(entry + 12);
    // Testing the offset first keeps the subtraction from wrapping, and no sum of offset and
    // length is formed that could overflow 32 bits. One entry out of bounds empties the whole
    // list.
    if (offset > sfnt.size() || length > sfnt.size() - offset) return {};
    tables.push_back({Get32(entry), Get32(entry + 4), sfnt.data() + offset, length});
  }
  return tables;
}

}  // namespace zolf
