/*
 * Writes a display tree's groups and leaves as one PDF page: operators are appended to out_ as
 * drawing goes on, while the colour spaces, images and fonts that they name gather beside it under
 * counted names. Accepts says beforehand which leaves can be written, and the writing methods
 * build on its answer without testing again. Glyphs go into Type 3 fonts made of their outlines,
 * filled up glyph by glyph as text is drawn. WriteInto comes last: it closes what is still open
 * and then stores content and resources in the page, because the fonts are complete only when the
 * drawing is over.
 */
#include "print/flattener_pdf_port.h"

#include <cmath>
#include <cstdio>

#include "content/graphics/function_bridge.h"
#include "glyphs/font.h"
#include "glyphs/standard_fonts.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::print {
namespace {

using namespace vexel;

// Numbers as content streams want them: no exponent, at most five decimals.
void Number(std::string& out, double value) {
  // A NaN or an infinity would print as a word, which a content stream cannot hold as a number.
  if (!std::isfinite(value)) value = 0;
  char text[48];
  // Trailing zeros go first and then a bare point: 12.50000 becomes 12.5, and 3.00000 becomes 3.
  // and then 3. The zeros of 100 stay, because the loop stops at the point.
  int length = std::snprintf(text, sizeof text, "%.5f", value);
  while (length > 1 && text[length - 1] == '0') --length;
  if (length > 0 && text[length - 1] == '.') --length;
  // A tiny negative such as -0.000001 rounds to -0.00000 and is trimmed to -0; it goes out as
  // plain 0.
  if (length == 2 && text[0] == '-' && text[1] == '0') {
    text[0] = '0';
    length = 1;
  }
  out.append(text, length);
  // The space parts the number from whatever follows, so callers append the next operand or the
  // operator directly.
  out += ' ';
}

// Lab and spaces with a profile are turned down, since no device operator stands for them.
// WriteColor and SpaceObject use the family of what passes as an index into tables of three
// entries.
bool IsDeviceSpace(const ColorSpace* space) {
  return space && space->IsProcess() && space->family() != ColorFamily::kLab && !space->profile();
}

// Inks over a device space, whatever their tint transform.
bool IsWritableSpace(const ColorSpace* space) {
  if (IsDeviceSpace(space)) return true;
  // One level only: the base must itself be a device space, so an ink over a calibrated space or
  // over another ink space does not pass. Without a tint transform there would be nothing to write
  // as the fourth element of the space's array.
  return space &&
         (space->family() == ColorFamily::kSeparation ||
          space->family() == ColorFamily::kDeviceN) &&
         space->tint_transform() && IsDeviceSpace(space->base().get());
}

// WriteImage copies the samples as they come, 8 bits to a component, and writes no mask, decode
// array, colour key or matte. An image that needs one of these to look right therefore has to fail
// here.
bool IsPlainImage(const Image& image) {
  const ImageInfo& info = image.info();
  return info.kind == ImageKind::kColor && info.bits_per_component == 8 &&
         IsWritableSpace(info.color_space.get()) && !info.has_alpha && !info.mask &&
         info.color_key.empty() && info.decode.empty() && info.matte.empty() && info.width > 0 &&
         info.height > 0;
}

// The row is the colour family's value, the column 0 for filling and 1 for stroking.
constexpr const char* kColorOperators[3][2] = {{"g", "G"}, {"rg", "RG"}, {"k", "K"}};
// Serves line joins as well as caps; OnDraw indexes it with either style's value.
constexpr const char* kCaps[] = {"0", "1", "2"};
// The width of the blank glyph at code 0 of each outline font, in glyph space.
constexpr double kBlankWidth = 0.5;

std::string CodeHex(uint8_t code) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", code);
  return text;
}

// Code units are written one by one, so a character beyond the basic plane becomes its surrogate
// pair: U+1F600 gives D83DDE00, the UTF-16 form that a ToUnicode map expects.
std::string Utf16Hex(const std::u16string& text) {
  std::string hex;
  for (const char16_t unit : text) {
    char four[5];
    std::snprintf(four, sizeof four, "%04X", static_cast<unsigned>(unit));
    hex += four;
  }
  return hex;
}

// The ascent and descent that readers of the text take for a standard font, in thousandths of
// the em; none for other fonts, whose glyphs then give them.
std::optional<std::pair<double, double>> StandardMetrics(const GlyphSource& source) {
  const GXFontDict* font = source.font();
  if (!font) return std::nullopt;
  const std::string_view name = font->names().postscript;
  std::optional<StandardFont> standard = FindStandardFont(name);
  // A font that is not standard by its own name may still be the one that stands in for a standard
  // font; the first entry naming it as substitute lends its metrics.
  for (int i = 0; !standard && i < kStandardFontCount; ++i) {
    const StandardFontInfo& info = GetStandardFontInfo(static_cast<StandardFont>(i));
    if (info.substitute && name == info.substitute) standard = static_cast<StandardFont>(i);
  }
  if (!standard) return std::nullopt;
  const StandardFontInfo& info = GetStandardFontInfo(*standard);
  return std::pair<double, double>{info.ascent, info.descent};
}

bool Invisible(const Leaf& leaf) {
  if (!leaf.layers) return false;
  const auto& items = leaf.layers->items;
  return std::find(items.begin(), items.end(), LayerList::kInvisible) != items.end();
}

}  // namespace

// Sorts leaves by paint and shape: a constant colour may fill or stroke a path or show text, and
// an image paint may fill an image area. Other combinations, and anything that blends with what
// lies below it, give false. A change here must go together with OnDraw, which has a branch for
// just these cases.
bool PdfPagePort::Accepts(const Leaf& leaf) {
  if (!leaf.shape || !leaf.paint || !leaf.compositing.IsOpaque()) return false;
  const Shape& shape = *leaf.shape;
  if (const auto* constant = leaf.paint->As<ConstantPaint>()) {
    if (!IsWritableSpace(constant->color_space.get())) return false;
    if (shape.kind() == ShapeKind::kPath) return true;
    if (shape.kind() == ShapeKind::kText) {
      // CodeOf builds a font from outlines, so a run needs a source, and one whose glyphs are
      // drawn by procedures cannot be used.
      return std::none_of(shape.runs().begin(), shape.runs().end(), [](const TextRun& run) {
        return !run.source || run.source->HasProcedures();
      });
    }
    return false;
  }
  if (const auto* image = leaf.paint->As<ImagePaint>()) {
    // OnDraw places an image by its paint matrix alone. The two matrices must therefore agree, or
    // the area that shows the picture and the picture itself would lie in different places.
    return shape.kind() == ShapeKind::kImageArea && !shape.mask() && image->image &&
           leaf.matrix == leaf.paint_matrix && IsPlainImage(*image->image);
  }
  return false;
}

// The cm operator multiplies onto the matrix in force, so a call belongs after the q of its group
// or leaf, whose Q then undoes it.
void PdfPagePort::WriteMatrix(const Matrix& m) {
  for (const double value : {m.a, m.b, m.c, m.d, m.e, m.f}) Number(out_, value);
  out_ += "cm\n";
}

void PdfPagePort::WritePath(const Path& path, const Matrix& matrix) {
  const auto nodes = path.nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Point p = matrix.Apply(nodes[i].point);
    switch (nodes[i].kind) {
      case PointKind::kMove:
        Number(out_, p.x), Number(out_, p.y), out_ += "m\n";
        break;
      case PointKind::kLine:
        Number(out_, p.x), Number(out_, p.y), out_ += "l\n";
        break;
      case PointKind::kCurve:
        // A curve takes three nodes, two control points and an end point. A path that stops short
        // of them ends here, with the curve left out.
        if (i + 2 >= nodes.size()) return;
        for (size_t k = 0; k < 3; ++k) {
          const Point q = matrix.Apply(nodes[i + k].point);
          Number(out_, q.x), Number(out_, q.y);
        }
        out_ += "c\n";
        // With the loop's own step this passes the three nodes just used: a curve at node 4 reads
        // 4, 5 and 6, and the loop goes on at 7.
        i += 2;
        break;
      case PointKind::kClose:
        out_ += "h\n";
        break;
    }
  }
}

// The paint must be a ConstantPaint, which Accepts has made sure of for leaves that reach OnDraw.
void PdfPagePort::WriteColor(const Paint& paint, bool stroke) {
  const auto* constant = paint.As<ConstantPaint>();
  const ColorSpace& space = *constant->color_space;
  const bool device = IsDeviceSpace(&space);
  // An ink space has to be selected by its resource name before its tints are given, whereas a
  // device operator such as rg selects the space and sets the colour in one.
  if (!device) out_ += "/" + SpaceName(space) + (stroke ? " CS " : " cs ");
  for (int c = 0; c < space.components(); ++c) Number(out_, constant->color[c]);
  out_ += device ? kColorOperators[static_cast<int>(space.family())][stroke ? 1 : 0]
                 : (stroke ? "SCN" : "scn");
  out_ += '\n';
}

CosValue PdfPagePort::SpaceObject(const ColorSpace& space) {
  static constexpr std::string_view kSpaces[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
  if (IsDeviceSpace(&space)) {
    return CosValue::Name(CosName::FromText(doc_, kSpaces[static_cast<int>(space.family())]));
  }
  // Inks are looked up by the space's address, so two equal spaces held as separate objects get an
  // array each.
  const auto found = spaces_.find(&space);
  if (found != spaces_.end()) return found->second.object;
  // ISO 32000-1, 8.6.6.4 and 8.6.6.5.
  const bool separation = space.family() == ColorFamily::kSeparation;
  // Indirect, because the page's colour space resources and several images may refer to the same
  // array.
  const CosArray array = CosArray::New(doc_, CosKind::kIndirect);
  array.Append(CosValue::Name(CosName::FromText(doc_, separation ? "Separation" : "DeviceN")));
  const CosArray names = CosArray::New(doc_);
  for (const String& colorant : space.colorants()) {
    names.Append(CosValue::Name(CosName::FromText(doc_, colorant)));
  }
  // A Separation takes its one colorant's bare name; a DeviceN takes the array, even when that
  // holds a single name.
  array.Append(separation ? names.Get(0) : names);
  array.Append(SpaceObject(*space.base()));
  const CosValue tint = gro::CosFunctionFromVexel(doc_, space.tint_transform().get());
  // Raised before the entry is made, so a space whose tint function cannot be converted is not
  // found half built later on.
  Require(!tint.IsNull(), kErrBadParameter);
  array.Append(tint);
  spaces_.emplace(&space, SpaceEntry{Ref<const ColorSpace>(&space), array, {}});
  return array;
}

// For ink spaces only: SpaceObject makes no entry for a device space, and the lookup after it
// would fail. The name is given on first use as a colour, since an image refers to the space's
// object directly and needs none.
const std::string& PdfPagePort::SpaceName(const ColorSpace& space) {
  SpaceObject(space);
  SpaceEntry& entry = spaces_.at(&space);
  if (entry.name.empty()) {
    entry.name = "CS" + std::to_string(++named_spaces_);
    if (!color_spaces_) color_spaces_ = CosDict::New(doc_);
    color_spaces_.Put(CosName::FromText(doc_, entry.name), entry.object);
  }
  return entry.name;
}

Matrix PdfPagePort::Enclosing() const { return ctms_.empty() ? matrix() : ctms_.back(); }

bool PdfPagePort::OnBeginGroup(const GroupAttributes& attributes) {
  // The group's matrix applies first and what encloses it after. WriteText needs this product to
  // tell whether text ends up mirrored on the page, which the operators written so far do not tell
  // it.
  ctms_.push_back(attributes.matrix * Enclosing());
  out_ += "q\n";
  // Written by the outermost group or leaf alone; what is nested inside inherits it through q, and
  // writing it again would apply it twice.
  if (open_groups() == 0 && !matrix().IsIdentity()) WriteMatrix(matrix());
  if (attributes.clip && attributes.clip->kind() != ShapeKind::kEverything) {
    const Shape& clip = *attributes.clip;
    const bool path = clip.kind() == ShapeKind::kPath && !clip.stroke();
    const Path outline = path ? clip.path() : clip.Outline();
    // An empty clip shuts everything out. W needs a path to work on, so a rectangle without area
    // stands for it.
    if (outline.empty()) {
      out_ += "0 0 0 0 re W n\n";
    } else {
      // The clip is written before the group's own matrix, so its points are taken through the
      // clip matrix into the enclosing space.
      WritePath(outline, attributes.clip_matrix);
      // The even-odd rule belongs to a filled path's own nodes; an outline derived from another
      // kind of shape is clipped by the nonzero rule.
      const bool even_odd = path && clip.fill_rule() == FillRule::kEvenOdd;
      out_ += even_odd ? "W* n\n" : "W n\n";
    }
  }
  if (!attributes.matrix.IsIdentity()) WriteMatrix(attributes.matrix);
  return true;
}

void PdfPagePort::OnEndGroup() {
  if (!ctms_.empty()) ctms_.pop_back();
  out_ += "Q\n";
}

void PdfPagePort::OnDraw(const Leaf& leaf) {
  if (!Accepts(leaf)) return;  // the flattening port hands over only what is accepted
  // Text that is only there to be found stays so; other graphics of that kind paint nothing.
  if (Invisible(leaf) && leaf.shape->kind() != ShapeKind::kText) return;
  // The leaf's matrix, colour, line style and text rendering mode all end with the Q below, so the
  // next leaf starts from the group's state.
  out_ += "q\n";
  if (open_groups() == 0 && !matrix().IsIdentity()) WriteMatrix(matrix());
  const Shape& shape = *leaf.shape;
  if (shape.kind() == ShapeKind::kImageArea) {
    // Do paints the unit square, which the paint matrix carries to the image's place.
    WriteMatrix(leaf.paint_matrix);
    WriteImage(*leaf.paint->As<ImagePaint>()->image);
  } else {
    if (!leaf.matrix.IsIdentity()) WriteMatrix(leaf.matrix);
    const bool stroke = shape.stroke().has_value();
    WriteColor(*leaf.paint, stroke);
    if (shape.kind() == ShapeKind::kText && stroke) {
      // The call above set the colour for stroking, but the outline is filled with f, which paints
      // with the other colour.
      WriteColor(*leaf.paint, false);
      WritePath(shape.Outline());
      out_ += "f\n";
    } else if (shape.kind() == ShapeKind::kText) {
      for (const TextRun& run : shape.runs()) {
        WriteText(run, leaf.matrix * Enclosing(), Invisible(leaf));
      }
    } else if (stroke) {
      // Width and dashes are in the leaf's own space, as the path is; the matrix written above
      // scales them together. Without dashes the array is empty, which means a solid line.
      const StrokeStyle& style = *shape.stroke();
      Number(out_, style.width), out_ += "w ";
      out_ += kCaps[static_cast<int>(style.cap)], out_ += " J ";
      out_ += kCaps[static_cast<int>(style.join)], out_ += " j ";
      Number(out_, style.miter_limit), out_ += "M [";
      for (const float dash : style.dashes) Number(out_, dash);
      out_ += "] ", Number(out_, style.dash_phase), out_ += "d\n";
      WritePath(shape.path());
      out_ += "S\n";
    } else {
      WritePath(shape.path());
      out_ += shape.fill_rule() == FillRule::kEvenOdd ? "f*\n" : "f\n";
    }
  }
  out_ += "Q\n";
}

PdfPagePort::FontChunk& PdfPagePort::NewChunk(uint64_t key) {
  FontChunk& chunk = chunks_.emplace_back();
  chunk.name = "T" + std::to_string(chunks_.size());
  chunk.char_procs = CosDict::New(doc_);
  chunk.differences = CosArray::New(doc_);
  // The array opens with code 0, and the names that follow take successive codes, so glyph names
  // must be appended in the order of their codes.
  chunk.differences.Append(CosValue::Int(0));
  // Code 0 is a blank glyph that text never shows. Text extraction sizes a Type 3 font's words by
  // the first glyph with a width, taking it for an average one of half the em: this one is.
  chunk.char_procs.Put(CosName::FromText(doc_, "g0"),
                       CosStream::New(doc_, std::string("0.5 0 d0\n")));
  chunk.differences.Append(CosValue::Name(CosName::FromText(doc_, "g0")));
  chunk.widths[0] = kBlankWidth;
  // An index, unlike a pointer, stays right while chunks_ grows.
  chunks_by_source_[key].push_back(chunks_.size() - 1);
  return chunk;
}

// A glyph's code in a font of outlines: each font takes 255 glyphs of one source, from code 1.
uint8_t PdfPagePort::CodeOf(const TextRun& run, size_t index, bool flipped, FontChunk*& chunk) {
  const uint32_t glyph = run.glyphs[index].id;
  // Upright and flipped uses of one source need different outlines and so get separate fonts: a
  // source with identity 7 has the keys 14 and 15.
  const uint64_t key = run.source->identity() * 2 + (flipped ? 1 : 0);
  for (const size_t at : chunks_by_source_[key]) {
    const auto found = chunks_[at].codes.find(glyph);
    if (found != chunks_[at].codes.end()) {
      chunk = &chunks_[at];
      return found->second;
    }
  }
  // The last font is the one with room, since a new one is begun only when it is full. Code 0 is
  // taken by the blank, which leaves codes 1 to 255.
  const Vector<size_t>& owned = chunks_by_source_[key];
  FontChunk* into = owned.empty() || chunks_[owned.back()].codes.size() >= 255
                        ? &NewChunk(key)
                        : &chunks_[owned.back()];
  if (into->codes.empty()) into->metrics = StandardMetrics(*run.source);
  // Codes count up from 1 without gaps; the encoding and the widths rely on that.
  const auto code = static_cast<uint8_t>(into->codes.size() + 1);
  into->codes[glyph] = code;
  // The glyph's procedure: its outline, filled with the text's colour.
  Path glyph_outline, outline;
  run.source->AppendOutline(glyph, glyph_outline);
  outline.Append(glyph_outline, flipped ? Matrix::Scale(1, -1) : Matrix{});
  std::string procedure = "0 0 d0\n";
  if (!outline.empty()) {
    const Rect bounds = outline.Bounds();
    into->bbox = into->bbox.IsNothing() ? bounds : into->bbox.Union(bounds);
  }
  // WritePath appends to out_, so the procedure takes its place for a moment. The second swap puts
  // the page's content back and leaves the finished procedure in the local string.
  std::swap(procedure, out_);
  WritePath(outline);
  if (!outline.empty()) out_ += "f\n";
  std::swap(procedure, out_);
  const std::string name = "g" + std::to_string(code);
  into->char_procs.Put(CosName::FromText(doc_, name), CosStream::New(doc_, procedure));
  into->differences.Append(CosValue::Name(CosName::FromText(doc_, name)));
  chunk = into;
  return code;
}

void PdfPagePort::WriteText(const TextRun& run, const Matrix& shape_to_page, bool invisible) {
  // Judges by the whole way from glyph to page. When the determinant is negative, the font holds
  // mirrored outlines and the text matrix below mirrors them once more, so the painted glyph is
  // the same either way.
  const bool flipped = (run.matrix.Linear() * shape_to_page.Linear()).Determinant() < 0;
  const Matrix font_to_glyph = flipped ? Matrix::Scale(1, -1) : Matrix{};
  // Each glyph's text: its share of the run's Unicode, when the run has it.
  size_t unit = 0;
  const bool has_text = run.unicode_counts.size() == run.glyphs.size();
  out_ += invisible ? "BT\n3 Tr\n" : "BT\n";
  const FontChunk* current = nullptr;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    FontChunk* chunk = nullptr;
    const uint8_t code = CodeOf(run, i, flipped, chunk);
    if (has_text) {
      const size_t count = run.unicode_counts[i];
      // The first text seen for a code stays; a later use of the glyph with other text does not
      // replace it. A count that reaches past the run's text is left out.
      if (unit + count <= run.unicode.size() && count > 0 && !chunk->text.contains(code)) {
        chunk->text[code] =
            std::u16string(run.unicode.begin() + unit, run.unicode.begin() + unit + count);
      }
      // Counted even when nothing was stored, or later glyphs would take the wrong share. Counts
      // of 1, 2 and 1 start at units 0, 1 and 3.
      unit += count;
    }
    // A glyph's width is how far the next one stands, as glyph space measures it.
    if (!chunk->widths.contains(code)) {
      double width = 0;
      const std::optional<Matrix> to_glyph = run.matrix.Linear().Inverse();
      if (i + 1 < run.glyphs.size() && to_glyph) {
        // The inverse takes the step back to glyph space: with a run matrix that scales by 12, a
        // next glyph 6 units on gives a width of 0.5.
        const Point step = to_glyph->ApplyLinear(
            {run.glyphs[i + 1].x - run.glyphs[i].x, run.glyphs[i + 1].y - run.glyphs[i].y});
        width = run.vertical ? 0 : step.x;
      }
      // The last glyph, a vertical run or a step backwards gives no usable width, so the outline's
      // right edge stands in.
      if (width <= 0) {
        Path outline;
        run.source->AppendOutline(run.glyphs[i].id, outline);
        if (!outline.empty()) width = std::max(0.0, outline.Bounds().x1);
      }
      chunk->widths[code] = width;
    }
    if (chunk != current) {
      out_ += "/" + chunk->name + " 1 Tf\n";
      current = chunk;
    }
    // Each glyph gets its own complete text matrix, which also carries the size. The font is
    // therefore selected at size 1, and the widths do not affect where glyphs are painted.
    const Matrix m = font_to_glyph * run.GlyphMatrix(run.glyphs[i]);
    for (const double value : {m.a, m.b, m.c, m.d, m.e, m.f}) Number(out_, value);
    out_ += "Tm <" + CodeHex(code) + "> Tj\n";
  }
  out_ += "ET\n";
}

void PdfPagePort::WriteImage(const Image& image) {
  const ImageInfo& info = image.info();
  const size_t row_bytes = info.RowBytes(info.width);
  const Ref<ImageRows> rows = image.producer()->Open(
      {.region = {0, 0, info.width, info.height}, .width = info.width, .height = info.height});
  // The dictionary below states the image's own size, so rows of another size would not fit it;
  // they raise an error before anything is stored.
  Require(rows && rows->width() == info.width && rows->height() == info.height, kErrBadParameter);
  Bytes samples(row_bytes * info.height);
  for (int y = 0; y < info.height; ++y) {
    const uint8_t* row = rows->Row(y);
    Require(row != nullptr, kErrBadParameter);
    std::copy(row, row + row_bytes, samples.data() + row_bytes * y);
  }
  const CosDict dict = CosDict::New(doc_);
  dict.PutName(atoms::Type, CosName::FromText(doc_, "XObject"));
  dict.PutName(atoms::Subtype, CosName::FromText(doc_, "Image"));
  dict.PutInt(atoms::Width, info.width);
  dict.PutInt(atoms::Height, info.height);
  dict.PutInt(atoms::BitsPerComponent, 8);
  dict.Put(atoms::ColorSpace, SpaceObject(*info.color_space));
  if (info.interpolate) dict.PutBool(atoms::Interpolate, true);
  dict.PutName(atoms::Filter, CosName::FromText(doc_, "FlateDecode"));
  const std::string name = "Im" + std::to_string(++images_);
  if (!xobjects_) xobjects_ = CosDict::New(doc_);
  xobjects_.Put(CosName::FromText(doc_, name), CosStream::New(doc_, samples, dict));
  out_ += "/" + name + " Do\n";
}

void PdfPagePort::WriteInto(CosDict page) {
  // Groups left open would leave a q without its Q; ending them appends to out_, so it has to come
  // before the content is stored.
  EndGroupsDownTo(0);
  const CosDict resources = CosDict::New(doc_);
  if (xobjects_) resources.Put(atoms::XObject, xobjects_);
  if (color_spaces_) resources.Put(atoms::ColorSpace, color_spaces_);
  if (!chunks_.empty()) {
    const CosDict fonts = CosDict::New(doc_);
    for (FontChunk& chunk : chunks_) {
      const CosDict font = CosDict::New(doc_, CosKind::kIndirect);
      font.PutName(atoms::Type, CosName::FromText(doc_, "Font"));
      font.PutName(atoms::Subtype, CosName::FromText(doc_, "Type3"));
      // Text extraction takes a Type 3 font's ascent and descent from its box: a standard
      // font's own keep the lines of text where they were.
      Rect box = chunk.bbox.IsNothing() ? Rect{0, 0, 0, 0} : chunk.bbox;
      // Only the vertical extent is replaced; the horizontal one stays that of the outlines. An
      // ascent of 750 thousandths becomes 0.75 here.
      if (chunk.metrics) {
        box.y0 = chunk.metrics->second / 1000;
        box.y1 = chunk.metrics->first / 1000;
      }
      font.Put(atoms::FontBBox,
               CosArray::NewNumbers(doc_, Vector<double>{box.x0, box.y0, box.x1, box.y1}));
      // Text extraction takes ascent and descent from here, in thousandths of the glyph unit.
      const CosDict descriptor = CosDict::New(doc_, CosKind::kIndirect);
      descriptor.PutName(atoms::Type, CosName::FromText(doc_, "FontDescriptor"));
      descriptor.PutName(atoms::FontName, CosName::FromText(doc_, chunk.name));
      descriptor.PutInt(atoms::Flags, 32);
      descriptor.Put(atoms::FontBBox,
                     CosArray::NewNumbers(doc_, Vector<double>{box.x0 * 1000, box.y0 * 1000,
                                                               box.x1 * 1000, box.y1 * 1000}));
      descriptor.PutNumber(atoms::Ascent, chunk.metrics ? chunk.metrics->first : box.y1 * 1000);
      descriptor.PutNumber(atoms::Descent, chunk.metrics ? chunk.metrics->second : box.y0 * 1000);
      descriptor.PutInt(atoms::ItalicAngle, 0);
      font.Put(atoms::FontDescriptor, descriptor);
      // The outlines are in units of the em, not in thousandths of it, so glyph space maps to text
      // space unchanged.
      font.Put(atoms::FontMatrix, CosArray::NewNumbers(doc_, Vector<double>{1, 0, 0, 1, 0, 0}));
      font.Put(atoms::CharProcs, chunk.char_procs);
      const CosDict encoding = CosDict::New(doc_);
      encoding.Put(atoms::Differences, chunk.differences);
      font.Put(atoms::Encoding, encoding);
      font.PutInt(atoms::FirstChar, 0);
      // Codes run from 0 to the number of glyphs: three glyphs give a last code of 3 and four
      // widths, the blank's included.
      font.PutInt(atoms::LastChar, static_cast<int64_t>(chunk.codes.size()));
      Vector<double> widths(chunk.codes.size() + 1, 0.0);
      for (const auto& [code, width] : chunk.widths) {
        if (code < widths.size()) widths[code] = width;
      }
      font.Put(atoms::Widths, CosArray::NewNumbers(doc_, widths));
      font.Put(atoms::Resources, CosDict::New(doc_));
      if (!chunk.text.empty()) {
        std::string map =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
        // At most 100 entries to a block.
        auto it = chunk.text.begin();
        while (it != chunk.text.end()) {
          std::string block;
          int count = 0;
          // The count stands before the entries, so a block is gathered first and then headed with
          // its number. A full font of 255 texts gives blocks of 100, 100 and 55.
          for (; it != chunk.text.end() && count < 100; ++it, ++count) {
            block += "<" + CodeHex(it->first) + "> <" + Utf16Hex(it->second) + ">\n";
          }
          map += std::to_string(count) + " beginbfchar\n" + block + "endbfchar\n";
        }
        map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        font.Put(atoms::ToUnicode, CosStream::New(doc_, map));
      }
      fonts.Put(CosName::FromText(doc_, chunk.name), font);
    }
    resources.Put(atoms::Font, fonts);
  }
  const CosDict attributes = CosDict::New(doc_);
  attributes.PutName(atoms::Filter, CosName::FromText(doc_, "FlateDecode"));
  page.Put(atoms::Contents, CosStream::New(doc_, out_, attributes));
  page.Put(atoms::Resources, resources);
}

}  // namespace zolf::print
