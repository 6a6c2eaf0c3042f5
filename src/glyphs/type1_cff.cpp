#include "glyphs/type1_cff.h"

#include <deque>
#include <memory>

#include "fontkit/cff_writer.h"
#include "fontkit/memory_streams.h"
#include "runtime/containers.h"

namespace zolf {
namespace {

struct WriterFree {
  void operator()(FkCffWriter* writer) const { FkCffWriteFree(writer); }
};

template <int N>
void CopyValues(FkValues<float, N>& out, const Vector<float>& values) {
  out.count = static_cast<int32_t>(std::min<size_t>(values.size(), N));
  for (int32_t i = 0; i < out.count; ++i) out.values[i] = values[static_cast<size_t>(i)];
}

FkString Text(const String& text) { return {text.empty() ? nullptr : text.c_str(), kFkNoSid}; }

void Draw(FkGlyphCallbacks* glyphs, const GlyphOutline& outline) {
  outline.Walk([&](OutlineVerb verb, std::span<const KSFloatPoint> points) {
    switch (verb) {
      case OutlineVerb::kMove:
        glyphs->move(glyphs, points[0].x, points[0].y);
        break;
      case OutlineVerb::kLine:
        glyphs->line(glyphs, points[0].x, points[0].y);
        break;
      case OutlineVerb::kCurve:
        glyphs->curve(glyphs, points[0].x, points[0].y, points[1].x, points[1].y, points[2].x,
                      points[2].y);
        break;
      case OutlineVerb::kClose:
        break;  // Type 2 contours close themselves.
    }
  });
}

}  // namespace

std::optional<Bytes> WriteType1AsCFF(const Face& face, std::span<const GlyphID> kept) {
  const std::optional<PostScriptValues> values = face.ReadPostScriptValues();
  if (!values) return std::nullopt;
  const uint32_t count = face.info().glyph_count;
  if (count == 0) return std::nullopt;
  HashSet<GlyphID> wanted(kept.begin(), kept.end());
  wanted.insert(0);

  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  const std::unique_ptr<FkCffWriter, WriterFree> writer(
      FkCffWriteNew(&memory, streams.callbacks(), kFkCffWriteVersion, kFkFigures));
  if (!writer) return std::nullopt;
  // Glyphs keep their order, so that their indices still name them.
  if (FkCffWriteBeginSet(writer.get(), CFFW_EMBED | CFFW_KEEP_BLUES | CFFW_KEEP_ORDER) != 0 ||
      FkCffWriteBeginFont(writer.get(), nullptr) != 0) {
    return std::nullopt;
  }
  FkGlyphCallbacks glyphs = FkCffWriteGlyphCallbacks;
  glyphs.direct = writer.get();

  // The codes of each glyph in the built-in encoding.
  HashMap<GlyphID, Vector<int32_t>> codes;
  for (uint32_t code = 0; code < 256; ++code) {
    const GlyphID glyph = face.GlyphOfCode(CharMap::kBuiltIn, code);
    if (glyph) codes[glyph].push_back(static_cast<int32_t>(code));
  }
  // The writer keeps pointers to the glyph records, their names and code lists until the set is
  // written.
  std::deque<FkGlyphInfo> infos;
  std::deque<String> names;
  std::deque<FkCodeNode> nodes;
  for (uint32_t glyph = 0; glyph < count; ++glyph) {
    FkGlyphInfo& info = infos.emplace_back();
    FkInitGlyphInfo(&info);
    info.index = static_cast<uint16_t>(glyph);
    names.push_back(glyph == 0 ? String(".notdef") : face.GlyphName(glyph));
    if (names.back().empty()) return std::nullopt;
    info.name.text = names.back().c_str();
    if (const auto found = codes.find(glyph); found != codes.end()) {
      info.encoding.code = found->second[0];
      FkCodeNode** link = &info.encoding.next;
      for (size_t i = 1; i < found->second.size(); ++i) {
        nodes.push_back({nullptr, found->second[i]});
        *link = &nodes.back();
        link = &nodes.back().next;
      }
    }
    const std::optional<GlyphOutline> outline = face.LoadUnscaledOutline(glyph);
    if (glyphs.begin(&glyphs, &info) != kFkGlyphParse) return std::nullopt;
    glyphs.width(&glyphs, outline ? outline->advance : 0);
    if (outline && (kept.empty() || wanted.contains(glyph))) Draw(&glyphs, *outline);
    glyphs.end(&glyphs);
    if (FkCffWriteStatus(writer.get()) != 0) return std::nullopt;
  }

  const String postscript = face.info().names.postscript;
  FkFontDict font;
  FkInitFontDict(&font);
  font.FontName = Text(postscript);
  FkPrivateDict& hints = font.Private;
  CopyValues(hints.BlueValues, values->blue_values);
  CopyValues(hints.OtherBlues, values->other_blues);
  CopyValues(hints.FamilyBlues, values->family_blues);
  CopyValues(hints.FamilyOtherBlues, values->family_other_blues);
  CopyValues(hints.StemSnapH, values->snap_h);
  CopyValues(hints.StemSnapV, values->snap_v);
  hints.BlueScale = values->blue_scale;
  hints.BlueShift = values->blue_shift;
  hints.BlueFuzz = values->blue_fuzz;
  hints.StdHW = values->std_hw;
  hints.StdVW = values->std_vw;
  hints.ForceBold = values->force_bold;
  hints.LanguageGroup = values->language_group;
  if (values->units_per_em != 1000 && values->units_per_em > 0) {
    const float scale = 1.0f / static_cast<float>(values->units_per_em);
    font.FontMatrix.count = 6;
    const float matrix[6] = {scale, 0, 0, scale, 0, 0};
    std::copy(matrix, matrix + 6, font.FontMatrix.values);
  }

  FkTopDict top;
  FkInitTopDict(&top);
  top.version = Text(values->version);
  top.Notice = Text(values->notice);
  top.FullName = Text(values->full_name);
  top.FamilyName = Text(values->family_name);
  top.Weight = Text(values->weight);
  top.isFixedPitch = values->fixed_pitch;
  top.ItalicAngle = values->italic_angle;
  top.UnderlinePosition = values->underline_position;
  top.UnderlineThickness = values->underline_thickness;
  std::copy(values->bbox, values->bbox + 4, top.FontBBox);
  top.units_per_em = values->units_per_em;
  top.source_kind = 0;
  top.FDArray = &font;
  top.FDArray_count = 1;
  if (FkCffWriteEndFont(writer.get(), &top) != 0 || FkCffWriteEndSet(writer.get()) != 0) {
    return std::nullopt;
  }
  const ByteSpan program = streams.Contents(kFkStreamCffDestination);
  if (program.empty()) return std::nullopt;
  return Bytes(program.begin(), program.end());
}

}  // namespace zolf
