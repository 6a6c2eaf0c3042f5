#include "pdf_port.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>

#include "format_names.h"

namespace plexan {
namespace {

const VexelDisplayTreeProcs& Tree() { return *library.tree; }

// Numbers as content streams want them: no exponent, at most five decimals.
void Number(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  // Five decimals with a point whatever the host's locale; the largest double takes 316 bytes.
  char text[320];
  auto length =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 5).ptr - text;
  while (length > 1 && text[length - 1] == '0') --length;
  if (length > 0 && text[length - 1] == '.') --length;
  if (length == 2 && text[0] == '-' && text[1] == '0') {
    text[0] = '0';
    length = 1;
  }
  out.append(text, length);
  out += ' ';
}

bool Equal(const VexelMatrix& m, const VexelMatrix& n) {
  return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.e == n.e && m.f == n.f;
}
// `m` then `n`.
VexelMatrix Concat(const VexelMatrix& m, const VexelMatrix& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}
double Determinant(const VexelMatrix& m) { return m.a * m.d - m.b * m.c; }

// Gray, RGB or CMYK: the spaces that a page names by their family, alone (device spaces) or with
// a profile (calibrated ones).
bool IsProcessSpace(VexelColorSpace space) {
  return space && Tree().spaceIsProcess(space) && Tree().spaceFamily(space) != kVexelLab;
}
bool IsDeviceSpace(VexelColorSpace space) {
  return IsProcessSpace(space) && !Tree().spaceHasProfile(space);
}
bool IsCalibratedSpace(VexelColorSpace space) {
  return IsProcessSpace(space) && Tree().spaceHasProfile(space);
}

// Those, and inks over them, whatever their tint transform.
bool IsWritableSpace(VexelColorSpace space) {
  if (IsProcessSpace(space)) return true;
  if (!space) return false;
  const int32_t family = Tree().spaceFamily(space);
  return (family == kVexelSeparation || family == kVexelDeviceN) &&
         IsProcessSpace(Tree().spaceBase(space));
}

bool IsPlainImage(VexelImage image) {
  VexelImageInfo info{};
  info.size = sizeof info;
  return Tree().imageGetInfo(image, &info) && info.plain && info.bitsPerComponent == 8 &&
         IsWritableSpace(info.space) && info.width > 0 && info.height > 0;
}

// Widens `into` to take in `box`.
void Include(std::optional<Box>& into, const Box& box) {
  if (!into) {
    into = box;
    return;
  }
  into->x0 = std::min(into->x0, box.x0), into->y0 = std::min(into->y0, box.y0);
  into->x1 = std::max(into->x1, box.x1), into->y1 = std::max(into->y1, box.y1);
}

// The lengths that an element's dash holds.
constexpr uint32_t kMaxDashes = 11;

// A 16.16 number, as an element's state holds it.
KSFixed Fixed(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<KSFixed>(std::lround(std::clamp(value, -32768.0, 32767.99998) * 65536));
}

// The line's width, ends, joins and dash, as an element's state holds them.
void SetStroke(PDEGraphicState& state, const VexelStroke& style) {
  state.line_width = Fixed(style.width);
  state.line_cap = std::clamp(style.cap, 0, 2);
  state.line_join = std::clamp(style.join, 0, 2);
  state.miter_limit = Fixed(style.miterLimit);
  state.dash.phase = Fixed(style.dashPhase);
  state.dash.count = static_cast<int32_t>(style.dashCount);
  for (uint32_t d = 0; d < style.dashCount; ++d) state.dash.lengths[d] = Fixed(style.dashes[d]);
  state.was_set |=
      kPDELineWidthWasSet | kPDELineCapWasSet | kPDELineJoinWasSet | kPDEMiterLimitWasSet;
}

// The width of the blank glyph at code 0 of each outline font, in glyph space.
constexpr double kBlankWidth = 0.5;
constexpr const char* kDeviceSpaces[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
// What a text run's state sets: its size and its render mode.
constexpr uint32_t kTextSizeSet = 0x8;
constexpr uint32_t kTextRenderModeSet = 0x4;

std::string CodeHex(uint8_t code) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", code);
  return text;
}

std::string Utf16Hex(const std::u16string& text) {
  std::string hex;
  for (const char16_t unit : text) {
    char four[5];
    std::snprintf(four, sizeof four, "%04X", static_cast<unsigned>(unit));
    hex += four;
  }
  return hex;
}

// A glyph's advance is how far the next one stands, as glyph space measures it: none for the last
// glyph, in a vertical run or where glyph space has no area.
double Advance(const VexelTextRun& run, uint32_t i) {
  const double det = Determinant(run.matrix);
  if (i + 1 >= run.glyphCount || det == 0 || run.vertical) return 0;
  const double dx = run.glyphs[i + 1].x - run.glyphs[i].x;
  const double dy = run.glyphs[i + 1].y - run.glyphs[i].y;
  return (run.matrix.d * dx - run.matrix.c * dy) / det;
}

// The glyph's share of the run's Unicode: none when the run has no text for it.
std::u16string TextOf(const VexelTextRun& run, uint32_t i, size_t& unit) {
  if (!run.unicodeCounts) return {};
  const size_t count = run.unicodeCounts[i];
  std::u16string text;
  if (unit + count <= run.unicodeLength && count > 0) {
    text.assign(run.unicode + unit, run.unicode + unit + count);
  }
  unit += count;
  return text;
}

std::vector<VexelPathNode> GlyphOutline(VexelGlyphSource source, uint32_t glyph) {
  std::vector<VexelPathNode> nodes(64);
  uint32_t count = Tree().glyphOutline(source, glyph, nodes.data(), nodes.size());
  if (count > nodes.size()) {
    nodes.resize(count);
    count = Tree().glyphOutline(source, glyph, nodes.data(), nodes.size());
  }
  nodes.resize(std::min<size_t>(count, nodes.size()));
  return nodes;
}

// The path's bounds, by its nodes (control points included, as outlines' boxes are).
std::optional<Box> Bounds(const std::vector<VexelPathNode>& nodes) {
  std::optional<Box> bounds;
  for (const VexelPathNode& node : nodes) {
    if (node.kind != kVexelClosePath) Include(bounds, {node.x, node.y, node.x, node.y});
  }
  return bounds;
}

// Calls `segment(kind, points)` for each segment of the path: a move or a line has one point, a
// curve three (its node and the two after it), a close none. A curve without its points ends the
// path.
template <typename Segment>
void ForEachSegment(const VexelPath& path, Segment&& segment) {
  for (uint32_t i = 0; i < path.count; ++i) {
    const VexelPathNode& node = path.nodes[i];
    switch (node.kind) {
      case kVexelMoveTo:
      case kVexelLineTo:
        segment(node.kind, std::span(&node, 1));
        break;
      case kVexelCurveTo:
        if (i + 2 >= path.count) return;
        segment(node.kind, std::span(&node, 3));
        i += 2;
        break;
      case kVexelClosePath:
        segment(node.kind, std::span<const VexelPathNode>());
        break;
      default:
        break;
    }
  }
}

// A glyph procedure's path.
void PathText(std::string& out, const std::vector<VexelPathNode>& nodes) {
  const VexelPath path{nodes.data(), static_cast<uint32_t>(nodes.size())};
  ForEachSegment(path, [&](int32_t kind, std::span<const VexelPathNode> points) {
    for (const VexelPathNode& point : points) Number(out, point.x), Number(out, point.y);
    out += kind == kVexelMoveTo    ? "m\n"
           : kind == kVexelLineTo  ? "l\n"
           : kind == kVexelCurveTo ? "c\n"
                                   : "h\n";
  });
}

// The path operator of a segment's kind, as a page element's path data holds it.
float PathOperator(int32_t kind) {
  switch (kind) {
    case kVexelMoveTo:
      return kPDEMoveTo;
    case kVexelLineTo:
      return kPDELineTo;
    case kVexelCurveTo:
      return kPDECurveTo;
    default:
      return kPDEClosePath;
  }
}

// The matrix as a page element's six numbers.
std::array<double, 6> ElementMatrix(const VexelMatrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

// The numbers as a direct array.
CosObj NumberArray(CosDoc cos, std::initializer_list<double> values) {
  const CosObj array = NewArray(cos);
  for (const double value : values) Append(array, NewDouble(cos, value));
  return array;
}

}  // namespace

Resources::FontChunk& Resources::NewChunk(uint64_t key) {
  FontChunk& chunk = chunks_.emplace_back();
  chunk.name = "T" + std::to_string(chunks_.size());
  chunk.font = NewDict(cos_, true);
  chunk.char_procs = NewDict(cos_);
  chunk.differences = NewArray(cos_);
  chunk.widths = NewArray(cos_);
  Append(chunk.differences, NewInteger(cos_, 0));
  // Code 0 is a blank glyph that text never shows. Text extraction sizes a Type 3 font's words by
  // the first glyph with a width, taking it for an average one of half the em: this one is.
  Put(chunk.char_procs, "g0", NewStream(cos_, "0.5 0 d0\n", NewNull()));
  Append(chunk.differences, NewName(cos_, "g0"));
  Append(chunk.widths, NewDouble(cos_, kBlankWidth));
  // What text elements read of the font as they are made: its kind, matrix, codes and widths,
  // which grow with each glyph. Commit adds its box, descriptor and Unicode.
  const CosObj font = chunk.font;
  Put(font, "Type", NewName(cos_, "Font"));
  Put(font, "Subtype", NewName(cos_, "Type3"));
  const CosObj matrix = NewArray(cos_);
  for (const int value : {1, 0, 0, 1, 0, 0}) Append(matrix, NewInteger(cos_, value));
  Put(font, "FontMatrix", matrix);
  Put(font, "CharProcs", chunk.char_procs);
  const CosObj encoding = NewDict(cos_);
  Put(encoding, "Differences", chunk.differences);
  Put(font, "Encoding", encoding);
  Put(font, "FirstChar", NewInteger(cos_, 0));
  Put(font, "LastChar", NewInteger(cos_, 0));
  Put(font, "Widths", chunk.widths);
  Put(font, "Resources", NewDict(cos_));
  chunks_by_source_[key].push_back(chunks_.size() - 1);
  return chunk;
}

Resources::FontChunk& Resources::ChunkFor(VexelGlyphSource source, uint32_t glyph,
                                          const std::u16string& text, bool flipped, double advance,
                                          uint8_t& code) {
  // Fonts are kept by source, and apart for glyphs that are flipped.
  const uint64_t key = Tree().glyphSourceIdentity(source) * 2 + (flipped ? 1 : 0);
  // A glyph shown with other text (two fonts of one face, one mapping it to other characters)
  // takes a code of its own, so that each showing reads as it did. One without text takes any of
  // the glyph's codes, and a code that has no text yet takes the first that comes.
  const auto find = [&](bool exact) -> FontChunk* {
    for (const size_t at : chunks_by_source_[key]) {
      FontChunk& chunk = chunks_[at];
      const auto [first, last] = chunk.codes.equal_range(glyph);
      for (auto it = first; it != last; ++it) {
        const auto held = chunk.text.find(it->second);
        if (exact ? text.empty() || (held != chunk.text.end() && held->second == text)
                  : held == chunk.text.end()) {
          code = it->second;
          if (!exact) chunk.text[code] = text;
          return &chunk;
        }
      }
    }
    return nullptr;
  };
  if (FontChunk* found = find(true)) return *found;
  if (!text.empty()) {
    if (FontChunk* found = find(false)) return *found;
  }
  FontChunk& into = ChunkWithRoom(key, source);
  code = AddGlyph(into, source, glyph, flipped, advance);
  into.codes.emplace(glyph, code);
  if (!text.empty()) into.text[code] = text;
  return into;
}

// Each font takes kCodesPerChunk glyphs of one source, from code 1.
Resources::FontChunk& Resources::ChunkWithRoom(uint64_t key, VexelGlyphSource source) {
  const std::vector<size_t>& owned = chunks_by_source_[key];
  FontChunk& chunk = owned.empty() || chunks_[owned.back()].codes.size() >= kCodesPerChunk
                         ? NewChunk(key)
                         : chunks_[owned.back()];
  if (chunk.codes.empty()) {
    double ascent = 0, descent = 0;
    if (Tree().glyphSourceMetrics(source, &ascent, &descent)) chunk.metrics = {ascent, descent};
  }
  return chunk;
}

// The glyph's procedure is its outline, filled with the text's colour.
uint8_t Resources::AddGlyph(FontChunk& into, VexelGlyphSource source, uint32_t glyph, bool flipped,
                            double advance) {
  const auto code = static_cast<uint8_t>(into.codes.size() + 1);
  std::vector<VexelPathNode> outline = GlyphOutline(source, glyph);
  if (flipped) {
    for (VexelPathNode& node : outline) node.y = -node.y;
  }
  std::string procedure = "0 0 d0\n";
  const std::optional<Box> box = Bounds(outline);
  if (box) {
    Include(into.box, *box);
    PathText(procedure, outline);
    procedure += "f\n";
  }
  const std::string name = "g" + std::to_string(code);
  Put(into.char_procs, name.c_str(), NewStream(cos_, procedure, NewNull()));
  Append(into.differences, NewName(cos_, name.c_str()));
  if (!(advance > 0)) advance = box ? std::max(0.0, box->x1) : 0;
  Append(into.widths, NewDouble(cos_, advance));
  Put(into.font, "LastChar", NewInteger(cos_, code));
  return code;
}

Resources::~Resources() {
  for (const auto& [space, object] : spaces_) Tree().spaceRelease(space);
}

CosObj Resources::SpaceObject(VexelColorSpace space) {
  if (IsDeviceSpace(space)) return NewName(cos_, kDeviceSpaces[Tree().spaceFamily(space)]);
  const auto found = spaces_.find(space);
  if (found != spaces_.end()) return found->second;
  CosObj object = 0;
  if (IsCalibratedSpace(space)) {
    object = Tree().spaceCosObject(space, cos_);
    if (ObjType(object) == kCosNull) Raise(kErrBadParameter);
  } else {
    // ISO 32000-1, 8.6.6.4 and 8.6.6.5.
    const bool separation = Tree().spaceFamily(space) == kVexelSeparation;
    const CosObj tint = Tree().spaceTintTransform(space, cos_);
    if (ObjType(tint) == kCosNull) Raise(kErrBadParameter);
    object = NewArray(cos_, true);
    Append(object, NewName(cos_, separation ? "Separation" : "DeviceN"));
    const CosObj names = NewArray(cos_);
    for (uint32_t i = 0; i < Tree().spaceColorantCount(space); ++i) {
      Append(names, NewName(cos_, Tree().spaceColorant(space, i)));
    }
    Append(object, separation ? ArrayGet(names, 0) : names);
    Append(object, SpaceObject(Tree().spaceBase(space)));
    Append(object, tint);
  }
  Tree().spaceRetain(space);  // keeps the key's address unused by another space
  spaces_.emplace(space, object);
  return object;
}

void Resources::Commit() {
  if (committed_) return;
  committed_ = true;
  for (const FontChunk& chunk : chunks_) {
    // Text extraction takes a Type 3 font's ascent and descent from its box: a standard font's
    // own keep the lines of text where they were.
    Box box = chunk.box.value_or(Box{});
    if (chunk.metrics) {
      box.y0 = chunk.metrics->second / 1000;
      box.y1 = chunk.metrics->first / 1000;
    }
    Put(chunk.font, "FontBBox", NumberArray(cos_, {box.x0, box.y0, box.x1, box.y1}));
    Put(chunk.font, "FontDescriptor", Descriptor(chunk, box));
    if (!chunk.text.empty()) {
      Put(chunk.font, "ToUnicode", NewStream(cos_, ToUnicodeCMap(chunk.text), NewNull()));
    }
  }
}

// Text extraction takes ascent and descent from here, in thousandths of the glyph unit.
CosObj Resources::Descriptor(const FontChunk& chunk, const Box& box) {
  const CosObj descriptor = NewDict(cos_, true);
  Put(descriptor, "Type", NewName(cos_, "FontDescriptor"));
  Put(descriptor, "FontName", NewName(cos_, chunk.name.c_str()));
  Put(descriptor, "Flags", NewInteger(cos_, 32));
  Put(descriptor, "FontBBox",
      NumberArray(cos_, {box.x0 * 1000, box.y0 * 1000, box.x1 * 1000, box.y1 * 1000}));
  Put(descriptor, "Ascent", NewDouble(cos_, chunk.metrics ? chunk.metrics->first : box.y1 * 1000));
  Put(descriptor, "Descent",
      NewDouble(cos_, chunk.metrics ? chunk.metrics->second : box.y0 * 1000));
  Put(descriptor, "ItalicAngle", NewInteger(cos_, 0));
  return descriptor;
}

std::string Resources::ToUnicodeCMap(const std::map<uint8_t, std::u16string>& text) {
  const std::string registry = format_names::kRegistry;
  std::string map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (" +
      registry + ") /Ordering (UCS) /Supplement 0 >> def\n/CMapName /" + registry +
      "-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  // A CMap's block holds at most 100 entries.
  auto it = text.begin();
  while (it != text.end()) {
    std::string block;
    int count = 0;
    for (; it != text.end() && count < 100; ++it, ++count) {
      block += "<" + CodeHex(it->first) + "> <" + Utf16Hex(it->second) + ">\n";
    }
    map += std::to_string(count) + " beginbfchar\n" + block + "endbfchar\n";
  }
  map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return map;
}

bool PdfPagePort::Accepts(const VexelLeafRec& leaf) {
  if (!leaf.opaque) return false;
  if (leaf.paintKind == kVexelPaintConstant) {
    if (!IsWritableSpace(leaf.space)) return false;
    if (leaf.shapeKind == kVexelShapePath) {
      // A path's dash holds as many lengths as the graphics state of an element takes.
      return !leaf.stroke || leaf.stroke->dashCount <= kMaxDashes;
    }
    if (leaf.shapeKind == kVexelShapeText) {
      return std::none_of(leaf.runs, leaf.runs + leaf.runCount, [](const VexelTextRun& run) {
        return !run.source || Tree().glyphSourceHasProcedures(run.source);
      });
    }
    return false;
  }
  if (leaf.paintKind == kVexelPaintImage) {
    return leaf.shapeKind == kVexelShapeImageArea && !leaf.masked && leaf.image &&
           Equal(leaf.matrix, leaf.paintMatrix) && IsPlainImage(leaf.image);
  }
  return false;
}

PdfPagePort::PdfPagePort(Resources& resources, CosObj page)
    : resources_(resources), doc_(resources.cos()), page_(page) {}

PDEContent PdfPagePort::Content() {
  if (!content_.get()) content_ = elements::Owned<PDEContent>(elements::NewContent());
  return content_.get();
}

VexelMatrix PdfPagePort::Enclosing(const VexelMatrix& port_matrix) const {
  return levels_.empty() ? port_matrix : levels_.back().ctm;
}

PDEColorSpace PdfPagePort::ColorSpace(VexelColorSpace space) {
  auto found = spaces_.find(space);
  if (found == spaces_.end()) {
    elements::Owned<PDEColorSpace> made(
        IsDeviceSpace(space)
            ? elements::SpaceFromName(Atom(kDeviceSpaces[Tree().spaceFamily(space)]))
            : elements::SpaceFromCosObj(resources_.SpaceObject(space)));
    found = spaces_.emplace(space, std::move(made)).first;
  }
  return found->second.get();
}

PDEColorSpec PdfPagePort::ColorSpec(const VexelLeafRec& leaf) {
  PDEColorSpec spec{};
  spec.space = ColorSpace(leaf.space);
  const int components = std::min(Tree().spaceComponents(leaf.space), 7);
  for (int c = 0; c < components; ++c) spec.value.color[c] = Fixed(leaf.color[c]);
  return spec;
}

elements::Owned<PDEPath> PdfPagePort::MakePath(const VexelPath& path, const VexelMatrix& matrix,
                                               uint32_t paint) {
  std::vector<float> items;
  items.reserve(path.count * 3);
  ForEachSegment(path, [&](int32_t kind, std::span<const VexelPathNode> points) {
    items.push_back(PathOperator(kind));
    for (const VexelPathNode& point : points) {
      items.push_back(static_cast<float>(point.x));
      items.push_back(static_cast<float>(point.y));
    }
  });
  if (items.empty()) return {};
  elements::Owned<PDEPath> made(elements::NewPath());
  elements::SetPathData(made.get(), items);
  elements::SetPaintOp(made.get(), paint);
  elements::SetMatrix(made.element(), ElementMatrix(matrix).data());
  return made;
}

void PdfPagePort::Add(PDEElement element) {
  if (!levels_.empty() && levels_.back().clip) elements::SetClip(element, levels_.back().clip);
  elements::AddLast(marked_.empty() ? Content() : marked_.back().content.get(), element);
}

void PdfPagePort::BeginMarked(const char* tag, CosObj properties, bool is_inline) {
  if (!tag || !*tag) Raise(kErrBadParameter);
  Marked marked{
      elements::Owned<PDEContainer>(elements::NewContainer(Atom(tag), properties, is_inline)),
      elements::Owned<PDEContent>(elements::NewContent())};
  elements::SetContainerContent(marked.container.get(), marked.content.get());
  marked_.push_back(std::move(marked));
}

void PdfPagePort::EndMarked() {
  if (marked_.empty()) return;
  Marked marked = std::move(marked_.back());
  marked_.pop_back();
  // A sequence whose content all went into flattened pixels leaves nothing to mark.
  // Its elements carry their own clips.
  if (elements::ElementCount(marked.content.get()) > 0) {
    elements::AddLast(marked_.empty() ? Content() : marked_.back().content.get(),
                      marked.container.element());
  }
}

bool PdfPagePort::BeginGroup(const VexelGroupRec& group) {
  const VexelMatrix enclosing = Enclosing(group.portMatrix);
  Level level{Concat(group.matrix, enclosing), {}, levels_.empty() ? nullptr : levels_.back().clip};
  if (group.hasClip) {
    // A clip narrows the enclosing one: a copy of it, with the group's path as one more member.
    elements::Owned<PDEPath> path;
    if (group.clip.count > 0) {
      path = MakePath(group.clip, Concat(group.clipMatrix, enclosing),
                      group.clipEvenOdd ? kPDEEoFill : kPDEFill);
    }
    if (!path.get()) {
      // An empty clip shows nothing.
      path = elements::Owned<PDEPath>(elements::NewPath());
      elements::SetPathData(path.get(), {kPDERect, 0, 0, 0, 0});
      elements::SetPaintOp(path.get(), kPDEFill);
    }
    level.own =
        elements::Owned<PDEClip>(level.clip ? elements::CopyClip(level.clip) : elements::NewClip());
    elements::ClipAddLast(level.own.get(), path.element());
    level.clip = level.own.get();
  }
  levels_.push_back(std::move(level));
  return true;
}

void PdfPagePort::EndGroup() {
  if (!levels_.empty()) levels_.pop_back();
}

void PdfPagePort::Draw(const VexelLeafRec& leaf) {
  if (!Accepts(leaf)) return;  // the graphics library hands over only what is accepted
  // Text that is only there to be found stays so; other graphics of that kind paint nothing.
  if (leaf.invisible && leaf.shapeKind != kVexelShapeText) return;
  const VexelMatrix enclosing = Enclosing(leaf.portMatrix);
  if (leaf.shapeKind == kVexelShapeImageArea) {
    const std::array<double, 6> to_page = ElementMatrix(Concat(leaf.paintMatrix, enclosing));
    const elements::Owned<PDEImage> image(
        elements::ImageFromCosObj(ImageStream(leaf.image), to_page.data()));
    Add(image.element());
  } else if (leaf.shapeKind == kVexelShapeText && !leaf.stroke) {
    DrawText(leaf, Concat(leaf.matrix, enclosing));
  } else {
    DrawPath(leaf, Concat(leaf.matrix, enclosing));
  }
}

void PdfPagePort::DrawPath(const VexelLeafRec& leaf, const VexelMatrix& to_page) {
  elements::DefaultGState defaults;
  PDEGraphicState& state = defaults.state;
  uint32_t paint = leaf.evenOdd ? kPDEEoFill : kPDEFill;
  if (leaf.shapeKind == kVexelShapePath && leaf.stroke) {
    paint = kPDEStroke;
    state.stroke = ColorSpec(leaf);
    SetStroke(state, *leaf.stroke);
  } else {
    if (leaf.shapeKind == kVexelShapeText) paint = kPDEFill;
    state.fill = ColorSpec(leaf);
  }
  const elements::Owned<PDEPath> path = MakePath(leaf.path, to_page, paint);
  if (!path.get()) return;
  elements::SetGState(path.element(), state);
  Add(path.element());
}

CosObj PdfPagePort::ImageStream(VexelImage image) {
  VexelImageInfo info{};
  info.size = sizeof info;
  if (!Tree().imageGetInfo(image, &info)) Raise(kErrBadParameter);
  const CosObj dict = NewDict(doc_);
  Put(dict, "Type", NewName(doc_, "XObject"));
  Put(dict, "Subtype", NewName(doc_, "Image"));
  Put(dict, "Width", NewInteger(doc_, info.width));
  Put(dict, "Height", NewInteger(doc_, info.height));
  Put(dict, "BitsPerComponent", NewInteger(doc_, 8));
  Put(dict, "ColorSpace", resources_.SpaceObject(info.space));
  if (info.interpolate) Put(dict, "Interpolate", NewBoolean(doc_, true));
  // The source's own encoding where it has one; else the samples, compressed.
  CosObj stream = Tree().imageEncodedStream(image, doc_, dict);
  if (ObjType(stream) == kCosNull) {
    std::string samples(static_cast<size_t>(info.rowBytes) * info.height, '\0');
    if (!Tree().imageReadSamples(image, samples.data(), samples.size())) {
      Raise(kErrBadParameter);
    }
    Put(dict, "Filter", NewName(doc_, "FlateDecode"));
    stream = NewStream(doc_, samples, dict);
  }
  return stream;
}

void PdfPagePort::WritePage() {
  levels_.clear();
  while (!marked_.empty()) EndMarked();
  PDEFilterArray filters{};
  filters.count = 1;
  filters.spec[0].name = Atom("FlateDecode");
  CosObj contents = 0, resources = 0;
  elements::ToCosObj(Content(), kPDEContentWriteKnownState | kPDEContentWriteFivePlaces, doc_,
                     &filters, &contents, &resources);
  Put(page_, "Contents", contents);
  Put(page_, "Resources", resources);
}

// --- Text ---

PDEFont PdfPagePort::Font(const Resources::FontChunk& chunk) {
  auto found = fonts_.find(&chunk);
  if (found == fonts_.end()) {
    found = fonts_.emplace(&chunk, elements::Owned<PDEFont>(elements::FontFromCosObj(chunk.font)))
                .first;
  }
  return found->second.get();
}

void PdfPagePort::DrawText(const VexelLeafRec& leaf, const VexelMatrix& to_page) {
  elements::DefaultGState defaults;
  defaults.state.fill = ColorSpec(leaf);
  PDETextState text_state{};
  text_state.flags = kTextSizeSet | kTextRenderModeSet;
  text_state.render_mode = leaf.invisible ? 3 : 0;  // text that is only there to be found
  text_state.font_size = Fixed(1);
  text_state.h_scale = Fixed(100);
  const elements::Owned<PDEText> text(elements::NewText());
  for (uint32_t r = 0; r < leaf.runCount; ++r) {
    AddRun(text.get(), leaf.runs[r], to_page, defaults.state, text_state);
  }
  Add(text.element());
}

void PdfPagePort::AddRun(PDEText text, const VexelTextRun& run, const VexelMatrix& to_page,
                         const PDEGraphicState& state, const PDETextState& text_state) {
  // Glyph space to the page, without the glyph's origin; a mirrored one takes the flipped glyphs.
  const VexelMatrix linear{run.matrix.a, run.matrix.b, run.matrix.c, run.matrix.d, 0, 0};
  VexelMatrix glyph_to_page = Concat(linear, {to_page.a, to_page.b, to_page.c, to_page.d, 0, 0});
  const bool flipped = Determinant(glyph_to_page) < 0;
  if (flipped) glyph_to_page = Concat(VexelMatrix{1, 0, 0, -1, 0, 0}, glyph_to_page);
  size_t unit = 0;  // where the next glyph's share of the run's Unicode starts
  const Resources::FontChunk* current = nullptr;
  KSDoubleMatrix run_matrix{};
  std::vector<PDEGlyphDescription> glyphs;
  const auto flush = [&] {
    if (glyphs.empty()) return;
    const PDEGlyphRun positioned{glyphs.data(), static_cast<uint32_t>(glyphs.size()), nullptr, 0};
    elements::AddGlyphs(text, positioned, Font(*current), state, text_state, run_matrix);
    glyphs.clear();
  };
  for (uint32_t i = 0; i < run.glyphCount; ++i) {
    uint8_t code = 0;
    Resources::FontChunk& chunk = resources_.ChunkFor(
        run.source, run.glyphs[i].id, TextOf(run, i, unit), flipped, Advance(run, i), code);
    const double x = run.glyphs[i].x, y = run.glyphs[i].y;
    const float page_x = static_cast<float>(x * to_page.a + y * to_page.c + to_page.e);
    const float page_y = static_cast<float>(x * to_page.b + y * to_page.d + to_page.f);
    // An origin at the page's own origin reads as a glyph without a position: it starts a run.
    if (&chunk != current || (page_x == 0 && page_y == 0)) {
      flush();
      current = &chunk;
      run_matrix = {glyph_to_page.a, glyph_to_page.b, glyph_to_page.c,
                    glyph_to_page.d, page_x,          page_y};
    }
    PDEGlyphDescription glyph{};
    glyph.glyph_id = code;
    glyph.x_position = page_x;
    glyph.y_position = page_y;
    glyphs.push_back(glyph);
  }
  flush();
}

}  // namespace plexan
