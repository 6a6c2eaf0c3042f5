/*
 * Rebuilds a document font as a web font: it finds the characters and glyphs that the codes reach,
 * copies those glyphs' outlines, fills in the naming and metrics, has the font kit write an sfnt
 * and packs that as WOFF. The public functions are layered, the stream on the file writer and the
 * writer on the in-memory font. Glyph indices stay those of the drawn font throughout, so the
 * character list and the glyph array must keep the same numbering. Ownership of the file passes
 * along the layers, and each failure path has one place that closes it.
 */
#include "fonts/web_font.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codecs/flate/flate.h"
#include "fontkit/web_font.h"
#include "fonts/server/bound_font.h"
#include "fonts/server/queries.h"
#include "fonts/translation.h"
#include "glyphs/face.h"
#include "glyphs/font.h"
#include "glyphs/font_encoding.h"
#include "io/streams/file_streams.h"
#include "runtime/error.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/font.h"

namespace zolf {
namespace {

// Outlines come at size 1 and are scaled by this, which matches the thousandths of an em in which
// PDF font metrics are given.
constexpr float kUnitsPerEm = 1000;

// The glyph's shape in font units with y up, from the outline at size 1 with y down.
FkWebGlyph WebGlyph(const GXFontDict& font, GlyphID glyph) {
  FkWebGlyph out;
  const GlyphOutline& outline = font.Outline(glyph);
  out.advance = outline.advance * kUnitsPerEm;
  outline.Walk([&](OutlineVerb verb, std::span<const KSFloatPoint> points) {
    // CFF has no operator for closing a path: a contour closes by itself at the next move or at
    // the glyph's end.
    if (verb == OutlineVerb::kClose) return;
    out.verbs.push_back(verb == OutlineVerb::kMove   ? FkWebVerb::kMove
                        : verb == OutlineVerb::kLine ? FkWebVerb::kLine
                                                     : FkWebVerb::kCurve);
    for (const KSFloatPoint& point : points) {
      out.coordinates.push_back(point.x * kUnitsPerEm);
      // The sign flips the axis: the point (0.5, -0.7) becomes 500, 700.
      out.coordinates.push_back(-point.y * kUnitsPerEm);
    }
  });
  return out;
}

// The one character that a code stands for, or 0: a ligature's letters or a code with several
// characters map to none.
char32_t CharacterOfCode(PDFont font, const uint8_t* code, int32_t length) {
  uint8_t text[256];
  // The Ex variant spells ligatures out, so fi comes back as two units that are no surrogate pair
  // and gives 0.
  const int32_t size = PDFontXlateToUCSEx(font, code, length, text, sizeof text);
  const auto unit = [&](int32_t i) {
    return static_cast<char32_t>(text[2 * i] << 8 | text[2 * i + 1]);
  };
  // A surrogate on its own is not a character.
  if (size == 2) return unit(0) >= 0xD800 && unit(0) < 0xE000 ? 0 : unit(0);
  if (size == 4 && unit(0) >= 0xD800 && unit(0) < 0xDC00 && unit(1) >= 0xDC00 && unit(1) < 0xE000) {
    // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
    return 0x10000 + ((unit(0) - 0xD800) << 10) + (unit(1) - 0xDC00);
  }
  return 0;
}

// Each code of the font with the glyph it draws and the character it stands for. A simple font's
// codes are its 256 bytes; a composite font's, two bytes each, run up to the glyph count.
std::vector<std::pair<uint32_t, uint16_t>> Characters(PDFont font, const GXFontDict& drawn,
                                                      const GXEncoding& encoding,
                                                      uint32_t glyph_count) {
  std::vector<std::pair<uint32_t, uint16_t>> characters;
  const bool simple = !font->IsType0();
  const uint32_t end = simple ? 256 : std::min<uint32_t>(glyph_count, 0x10000);
  // Code 0 is skipped. A character reached from several codes is listed once for each of them, in
  // code order.
  for (uint32_t code = 1; code < end; ++code) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    const char32_t character =
        simple ? CharacterOfCode(font, bytes + 1, 1) : CharacterOfCode(font, bytes, 2);
    if (character == 0) continue;
    const GlyphID glyph = drawn.FindGlyph(encoding, code);
    // The caller caps the count at 0xFFFF, so a glyph that passes this test fits the 16-bit cast
    // below.
    if (glyph == kNotdefGlyph || glyph >= glyph_count) continue;
    characters.emplace_back(character, static_cast<uint16_t>(glyph));
  }
  return characters;
}

std::string Family(PDFont font) {
  std::string_view name = font->name;
  // Drops a subset tag of six characters and a plus, and the style after a comma goes next:
  // ABCDEF+Arial,Bold gives Arial. A name that is nothing but a tag is kept.
  if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);
  return std::string(name.substr(0, name.find(',')));
}

// The high byte goes first, as WOFF requires.
void Put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

Bytes WrapWoff(const Bytes& sfnt) {
  // The table spans point at their data, so this copy must outlive the compression loop.
  const std::vector<uint8_t> whole(sfnt.begin(), sfnt.end());
  const std::vector<FkSfntSpan> tables = FkSfntTableList(whole);
  if (tables.empty()) return {};
  const auto count = static_cast<uint32_t>(tables.size());
  // The size of the unpacked font: a 12-byte header, 16 bytes for each directory entry, and each
  // table rounded up to four bytes. One table of 10 bytes gives 28 + 12 = 40.
  uint32_t sfnt_size = 12 + 16 * count;
  std::vector<Bytes> stored;
  for (const FkSfntSpan& table : tables) {
    sfnt_size += (table.length + 3) & ~3u;
    Bytes packed;
    Deflate(ByteSpan(table.data, table.length), packed);
    // A WOFF reader takes a table as uncompressed when its stored and original lengths are equal,
    // so a packed form that saves nothing must give way to the plain bytes.
    if (packed.size() >= table.length) packed.assign(table.data, table.data + table.length);
    stored.push_back(std::move(packed));
  }
  Bytes out;
  Put32(out, 0x774F4646);  // "wOFF"
  Put32(out, static_cast<uint32_t>(sfnt[0]) << 24 | sfnt[1] << 16 | sfnt[2] << 8 | sfnt[3]);
  Put32(out, 0);  // the length, set below
  // The table count fills the upper 16 bits, and the lower 16 are the reserved field, which must
  // be zero.
  Put32(out, count << 16);
  Put32(out, sfnt_size);
  Put32(out, 0x00010000);                     // version 1.0
  for (int i = 0; i < 5; ++i) Put32(out, 0);  // no metadata, no private data
  // The data follows the 44-byte header and 20 bytes for each table, so with two tables it starts
  // at 84.
  uint32_t offset = 44 + 20 * count;
  for (size_t i = 0; i < tables.size(); ++i) {
    Put32(out, tables[i].tag);
    Put32(out, offset);
    Put32(out, static_cast<uint32_t>(stored[i].size()));
    Put32(out, tables[i].length);
    Put32(out, tables[i].checksum);
    // The entry records the unpadded length, but the offset advances by the padded one. This must
    // match the padding written in the loop below, or later tables are looked for in the wrong
    // place.
    offset += (static_cast<uint32_t>(stored[i].size()) + 3) & ~3u;
  }
  for (const Bytes& table : stored) {
    out.insert(out.end(), table.begin(), table.end());
    out.resize((out.size() + 3) & ~size_t{3}, 0);
  }
  const auto length = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  return out;
}

std::optional<Bytes> PDFontMakeWebFont(PDFont font) {
  PDFontValidate(font);
  const Ref<GXFontDict> drawn = GXFntSvrGetFontOfPDFont(font);
  if (!drawn || !drawn->face() || drawn->AsType3()) return std::nullopt;
  // Glyph indices are 16 bits wide in the character list, hence the cap.
  const uint32_t glyph_count = std::min<uint32_t>(drawn->face()->info().glyph_count, 0xFFFF);
  if (glyph_count == 0) return std::nullopt;
  const Ref<GXEncoding> encoding = PDFontGetBinding(font)->encoding();
  if (!encoding) return std::nullopt;

  // A browser reaches glyphs only through the character map: the others stay empty.
  std::vector<std::pair<uint32_t, uint16_t>> characters =
      Characters(font, *drawn, *encoding, glyph_count);
  std::vector<FkWebGlyph> glyphs(glyph_count);
  glyphs[0] = WebGlyph(*drawn, kNotdefGlyph);
  for (const auto& entry : characters) {
    // A glyph reached by several codes is converted once. A blank one, such as a space, has no
    // verbs and is simply converted again with the same result.
    if (glyphs[entry.second].verbs.empty()) glyphs[entry.second] = WebGlyph(*drawn, entry.second);
  }

  PDFontMetricsRec metrics{};
  PDFontGetMetrics(font, &metrics, sizeof metrics);
  FkWebFontInfo info;
  info.family = Family(font);
  info.postscript_name = info.family;
  // An ascent that is not positive or a descent that is not negative is taken as unset, and the
  // defaults together span one em.
  info.ascent = metrics.ascent > 0 ? metrics.ascent : 800;
  info.descent = metrics.descent < 0 ? metrics.descent : -200;
  info.line_gap = std::max<int16_t>(metrics.leading, 0);
  info.cap_height = metrics.capHeight;
  info.x_height = metrics.xHeight;
  info.italic_angle = metrics.italicAngle;
  info.italic = (metrics.flags & kPDFontItalic) != 0;
  info.bold = (metrics.flags & kPDFontForceBold) != 0;
  info.weight = info.bold ? 700 : 400;
  info.fixed_pitch = (metrics.flags & kPDFontFixedPitch) != 0;
  info.style = info.bold && info.italic ? "Bold Italic"
               : info.bold              ? "Bold"
               : info.italic            ? "Italic"
                                        : "Regular";

  const std::vector<uint8_t> sfnt = FkWriteWebFont(info, glyphs, std::move(characters));
  if (sfnt.empty()) return std::nullopt;
  Bytes woff = WrapWoff(Bytes(sfnt.begin(), sfnt.end()));
  if (woff.empty()) return std::nullopt;
  return woff;
}

// Raised errors are caught here and become false. On false the file is already closed and the
// caller must not touch it; on true it is still open and the caller's.
bool PDFontWriteOpenType(PDFont font, KSFile file) {
  std::optional<Bytes> bytes;
  KSErrorCode error = Try([&] { bytes = PDFontMakeWebFont(font); });
  if (error == kNoError && bytes && !bytes->empty()) {
    const auto size = static_cast<int32_t>(std::min<size_t>(bytes->size(), INT32_MAX));
    error = Try([&] { Require(KSFileWrite(file, bytes->data(), size) == size, kErrFileWrite); });
  }
  if (error == kNoError) error = KSFileReopen(file, kKSFileRead);
  if (error != kNoError) {
    KSFileClose(file);
    return false;
  }
  return true;
}

KSStm PDFontAcquireOpenTypeStream(PDFont font) {
  // A file of the RAM file system, so that a host may seek in the stream as in any file's.
  const KSFileSys ram = KSGetRamFileSys();
  const KSPathName path = KSFileSysGetTempPathName(ram, nullptr);
  if (!path) return nullptr;
  // Frees the path name on every return from here on.
  const ScopeExit release([&] { KSFileSysReleasePathName(ram, path); });
  KSFile file = nullptr;
  if (KSFileSysOpenFile(ram, path, kKSFileRead | kKSFileWrite | kKSFileCreate, &file) != kNoError ||
      !file) {
    return nullptr;
  }
  // The writer closes the file when it fails. Once written, the file needs no name: its bytes go
  // with the stream that closes it.
  const bool written = PDFontWriteOpenType(font, file);
  KSFileSysRemove(ram, path);
  if (!written) return nullptr;
  KSStm stream = nullptr;
  // Until the stream exists nothing else owns the file, so a failure here must close it. The
  // return above must not, since the writer has already done so.
  if (Try([&] { stream = KSFileStmRdOpenAndOwn(file, 0); }) != kNoError || !stream) {
    KSFileClose(file);
    return nullptr;
  }
  return stream;
}

}  // namespace zolf
