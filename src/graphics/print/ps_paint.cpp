// Paints that are no constant colour: shadings (smooth at level 3 where PostScript can say them),
// tiling patterns, and pixels at the gradient resolution for the rest.

#include "graphics/model/function.h"
#include "graphics/ports/raster_port.h"
#include "graphics/print/ps_emitter.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

// Sides of a rasterised area, in pixels, beyond which the resolution drops.
constexpr int kMaxRasterSide = 3000;
// Samples of a shading's colour along its parameter.
constexpr int kShadingSamples = 256;

// Writes what an emitter of a pattern's cell writes, into a buffer of its own.
class WriterStream final : public PrintStream {
 public:
  // The stream keeps only a reference, so it must not outlive the writer. HandledByOpi makes one
  // on its stack for the length of a single call.
  explicit WriterStream(PsWriter& out) : out_(out) {}
  // Reading gives zero bytes and no error, which a caller takes as an empty stream; rewinding and
  // seeking do report an error, since written text is not taken back.
  PrintStreamStatus Read(MutableByteSpan, size_t& count) override {
    count = 0;
    return {};
  }
  PrintStreamStatus Write(ByteSpan bytes) override {
    out_ << AsChars(bytes);
    return {};
  }
  PrintStreamStatus Rewind() override { return {String("cannot rewind")}; }
  PrintStreamStatus Seek(int64_t, int32_t) override { return {String("cannot seek")}; }
  PrintStreamStatus Mark(int64_t& position) override {
    // The position counts from the start of the whole writer, so it is already above zero when the
    // drawing wrote something before the stream was made.
    position = static_cast<int64_t>(out_.size());
    return {};
  }
  bool IsValid() const override { return true; }

 private:
  PsWriter& out_;
};

}  // namespace

// The entries of one OPI version among what the drawing carries: an image's OPI proxy or a
// group's marker, and the version they are of.
std::pair<const ValueDict*, double> OpiVersion(const ValueDict& dict, int depth = 0) {
  // Version 1.3 is looked for first and wins when a dictionary carries both. The pointer returned
  // is borrowed from the dictionary and lives no longer than it does.
  for (const auto& [key, version] :
       {std::pair<std::string_view, double>{"OPI_13", 1.3}, {"OPI_20", 2.0}}) {
    const Value* found = dict.Find(key);
    if (const auto* entries = found ? std::get_if<Ref<const ValueDict>>(found) : nullptr) {
      return {entries->get(), version};
    }
  }
  // The entries may sit under a wrapper key, or under one wrapper inside another. The depth limit
  // allows two steps down, so a dictionary that contains itself cannot recurse for ever.
  if (depth < 2) {
    for (const std::string_view key : {"OPI", "Zolf_MCMETA"}) {
      const Value* found = dict.Find(key);
      if (const auto* inner = found ? std::get_if<Ref<const ValueDict>>(found) : nullptr) {
        const auto result = OpiVersion(**inner, depth + 1);
        if (result.first) return result;
      }
    }
  }
  return {nullptr, 0};
}

Ref<const ValueArray> NumberArray(std::initializer_list<double> numbers) {
  Ref<ValueArray> array = MakeRef<ValueArray>();
  for (const double number : numbers) array->items.emplace_back(number);
  return array;
}

// What an OPI procedure is given: "Type" "OPI", "Version" and the version's entries, Booleans as
// the numbers 0 and 1, and every key that a reader of the version looks for: the ones the file
// leaves out take the values that mean the same.
Ref<ValueDict> SessionOpiDict(const ValueDict& entries, double version) {
  Ref<ValueDict> dict = MakeRef<ValueDict>();
  for (const auto& [key, value] : entries.entries()) {
    if (const bool* flag = std::get_if<bool>(&value)) {
      dict->Set(key, *flag ? 1.0 : 0.0);
    } else {
      dict->Set(key, value);
    }
  }
  // Set after the copy, so that entries of the same names in the file are overwritten. The
  // fallbacks below do the reverse and leave a key alone once it is there.
  dict->Set("Type", String("OPI"));
  dict->Set("Version", version);
  const auto fallback = [&](std::string_view key, Value value) {
    if (!dict->Find(key)) dict->Set(key, std::move(value));
  };
  // Size supplies the default crop: a Size of [200 100] gives a CropRect of [0 0 200 100]. With
  // Size absent, too short or not of numbers, the sides stay 0.
  double width = 0, height = 0;
  if (const Value* size = dict->Find("Size")) {
    if (const auto* array = std::get_if<Ref<const ValueArray>>(size);
        array && (*array)->items.size() >= 2) {
      const double* w = std::get_if<double>(&(*array)->items[0]);
      const double* h = std::get_if<double>(&(*array)->items[1]);
      width = w ? *w : 0, height = h ? *h : 0;
    }
  }
  fallback("CropRect", NumberArray({0, 0, width, height}));
  fallback("Overprint", 0.0);
  fallback("Tags", Ref<const ValueArray>(MakeRef<ValueArray>()));
  if (version < 2) {
    // Relies on the CropRect fallback above having run: Find would otherwise return null for a
    // file without the key, and the dereference would fail.
    fallback("CropFixed", *dict->Find("CropRect"));
    fallback("Resolution", NumberArray({0, 0}));
    fallback("ColorType", String("Process"));
    Ref<ValueArray> black = MakeRef<ValueArray>();
    black->items = {0.0, 0.0, 0.0, 1.0, String("Black")};
    fallback("Color", Ref<const ValueArray>(black));
    fallback("Tint", 1.0);
    fallback("ImageType", NumberArray({0, 0}));
    fallback("GrayMap", Ref<const ValueArray>(MakeRef<ValueArray>()));
    fallback("Transparency", 0.0);
  } else {
    fallback("Size", NumberArray({width, height}));
    fallback("MainImage", String());
    fallback("IncludedImageDimensions", NumberArray({0, 0}));
    fallback("IncludedImageQuality", 0.0);
    fallback("Inks", String("full_color"));
  }
  return dict;
}

bool PsEmitter::HandledByOpi(const ValueDict* opi) {
  // Without a dictionary or a procedure to hand it to, the answer is false and nothing has been
  // written. Otherwise the result is the procedure's own, and what it writes lands in the current
  // output at this point.
  if (!opi || !document_.options.opi_proc) return false;
  const auto [entries, version] = OpiVersion(*opi);
  if (!entries) return false;
  WriterStream stream(*out_);
  return document_.options.opi_proc(*SessionOpiDict(*entries, version), &stream,
                                    document_.options.opi_client);
}

// Chooses by mask and paint. Without a mask, an image is written as one, a constant colour fills
// the unit square carried through to_sheet, and other paints go to FillWithPaint. With a mask, a
// constant colour becomes a stencil and everything else is turned into pixels.
void PsEmitter::DrawImageArea(const Leaf& leaf, const Paint& paint, const Matrix& to_sheet) {
  const Shape& shape = *leaf.shape;
  if (!shape.mask()) {
    if (const auto* image = paint.As<ImagePaint>()) {
      if (image->image) WriteImage(*image->image, leaf.paint_matrix * Ctm());
      return;
    }
    if (const auto* constant = paint.As<ConstantPaint>()) {
      if (!SetColor(*constant)) return;
      out_->Point(to_sheet.Apply({0, 0}), 2) << "m ";
      out_->Point(to_sheet.Apply({1, 0}), 2) << "l ";
      out_->Point(to_sheet.Apply({1, 1}), 2) << "l ";
      out_->Point(to_sheet.Apply({0, 1}), 2) << "l h f\n";
      return;
    }
    return FillWithPaint(leaf, paint, to_sheet);
  }
  if (const auto* constant = paint.As<ConstantPaint>()) {
    return WriteStencil(*shape.mask(), to_sheet, *constant);
  }
  Rasterize(leaf, to_sheet);
}

void PsEmitter::FillWithPaint(const Leaf& leaf, const Paint& paint, const Matrix& to_sheet) {
  // A glyph's procedure takes no shading, pattern or pixels. Raising the flag makes
  // GlyphProcedures refuse the whole source, and its glyphs are then drawn in place by
  // DrawType3Text.
  if (in_glyph_) {
    needs_inline_data_ = true;
    return;
  }
  if (const auto* shading = paint.As<ShadingPaint>()) return FillShading(leaf, *shading, to_sheet);
  if (const auto* tiling = paint.As<TilingPaint>()) return FillTiling(leaf, *tiling, to_sheet);
  Rasterize(leaf, to_sheet);
}

// Narrows the clip in sheet coordinates, so it has to be called after the caller's q and before
// any cm. Stroked text is clipped to the outline of its stroke.
void PsEmitter::ClipToShape(const Leaf& leaf, const Matrix& to_sheet) {
  if (leaf.shape->kind() == ShapeKind::kEverything) return;
  if (leaf.shape->kind() == ShapeKind::kText && leaf.shape->stroke()) {
    WritePath(leaf.shape->Outline(), to_sheet);
    *out_ << "W n\n";
    return;
  }
  WriteClip(*leaf.shape, to_sheet);
}

void PsEmitter::FillShading(const Leaf& leaf, const ShadingPaint& paint, const Matrix& to_sheet) {
  const Shading* shading = paint.shading.get();
  if (!shading) return;
  const int type = shading->type();
  // Types 2 and 3 are the axial and radial shadings, the two whose colour depends on a single
  // parameter and so fits a one-dimensional table. The shfill operator itself needs level 3.
  if (document_.options.level < 3 || (type != 2 && type != 3)) return Rasterize(leaf, to_sheet);

  // The colour along the parameter, sampled into a function of PostScript's own.
  Interval domain;
  if (const auto* axial = std::get_if<AxialGeometry>(&shading->geometry())) domain = axial->domain;
  if (const auto* radial = std::get_if<RadialGeometry>(&shading->geometry())) {
    domain = radial->domain;
  }
  const ColorSpace* space = shading->info().color_space.get();
  Bytes samples;
  ColorFamily family = ColorFamily::kRgb;
  for (int i = 0; i < kShadingSamples; ++i) {
    // Dividing by 255 and not 256 takes the first sample at 0 and the last at 1, so both ends of
    // the domain are covered.
    const float t = domain.At(i / float(kShadingSamples - 1));
    float color[kMaxComponents] = {};
    shading->Evaluate(&t, color);
    ConstantPaint constant{Ref<const ColorSpace>(space), {}};
    std::copy(color, color + kMaxComponents, constant.color.begin());
    float device[4] = {};
    family = DeviceFamilyOf(constant, device, document_);
    const int n = family == ColorFamily::kCmyk ? 4 : family == ColorFamily::kRgb ? 3 : 1;
    for (int c = 0; c < n; ++c) {
      // Adding a half rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
      // 255.5, cut to 255.
      samples.push_back(static_cast<uint8_t>(std::clamp(device[c], 0.0f, 1.0f) * 255 + 0.5f));
    }
  }
  const int n = family == ColorFamily::kCmyk ? 4 : family == ColorFamily::kRgb ? 3 : 1;
  // The family is found anew for each sample, while the function needs one number of components
  // throughout. If 255 samples were grey and the last RGB, there would be 258 bytes where 768 are
  // expected, and the area is rasterised. Nothing has been written yet, so falling back leaves no
  // trace in the output.
  if (samples.size() != size_t(n) * kShadingSamples) return Rasterize(leaf, to_sheet);

  *out_ << "q\n";
  ClipToShape(leaf, to_sheet);
  // Comes after the clip, which is in sheet coordinates. From here on the box and the coordinates
  // are in the shading's own space.
  out_->MatrixArray(leaf.paint_matrix * Ctm()) << "cm\n";
  if (const std::optional<vexel::Rect>& box = shading->info().bbox) {
    out_->Point({box->x0, box->y0}, 4).Point({box->width(), box->height()}, 4) << "re W n\n";
  }
  *out_ << "<< /ShadingType ";
  out_->Int(type) << "/ColorSpace "
                  << (n == 4   ? "/DeviceCMYK"
                      : n == 3 ? "/DeviceRGB"
                               : "/DeviceGray")
                  << " /Coords [";
  bool extend_start = false, extend_end = false;
  if (const auto* axial = std::get_if<AxialGeometry>(&shading->geometry())) {
    out_->Point(axial->start, 4).Point(axial->end, 4);
    extend_start = axial->extend_start;
    extend_end = axial->extend_end;
  } else if (const auto* radial = std::get_if<RadialGeometry>(&shading->geometry())) {
    out_->Point(radial->start, 4).Number(radial->start_radius, 4);
    out_->Point(radial->end, 4).Number(radial->end_radius, 4);
    extend_start = radial->extend_start;
    extend_end = radial->extend_end;
  }
  *out_ << "] /Domain [";
  out_->Number(domain.min, 5).Number(domain.max, 5) << "] /Extend [";
  *out_ << (extend_start ? "true " : "false ") << (extend_end ? "true" : "false");
  *out_ << "] /Function << /FunctionType 0 /Domain [";
  // The function has the same domain as the shading, so each sample is used at the parameter it
  // was taken for. The range of 0 to 1 for each component turns the bytes back into colour values.
  out_->Number(domain.min, 5).Number(domain.max, 5) << "] /Range [";
  for (int c = 0; c < n; ++c) *out_ << "0 1 ";
  *out_ << "] /Size [";
  out_->Int(kShadingSamples) << "] /BitsPerSample 8 /Order 1 /DataSource ";
  // The table is at most 4 * 256 = 1024 bytes, well within the 65535 that a PostScript string can
  // hold.
  out_->HexString(samples) << ">> >> shfill Q\n";
}

void PsEmitter::FillTiling(const Leaf& leaf, const TilingPaint& tiling, const Matrix& to_sheet) {
  const Matrix pattern = leaf.paint_matrix * Ctm();
  // A step of zero is not allowed in a pattern, and a matrix with no inverse cannot place one.
  // Such tilings go to Rasterize.
  if (!tiling.cell || tiling.x_step == 0 || tiling.y_step == 0 || tiling.bbox.IsNothing() ||
      std::fabs(pattern.Determinant()) < 1e-12) {
    return Rasterize(leaf, to_sheet);
  }
  PsWriter cell;
  {
    // The cell is drawn into a buffer first, since only then is it known whether it can be a
    // procedure. PaintProc may run many times, or not at once, so it cannot read image data that
    // follows in the file; in_procedure_ makes Rasterize raise the flag instead of writing pixels.
    PsEmitter nested(document_, &cell);
    nested.in_procedure_ = true;
    // A tiling with a colour of its own has it forced on the whole cell, which is why PaintType
    // can be 1, a coloured pattern, in either case.
    if (tiling.color) nested.SetOverridePaint(tiling.color);
    nested.Draw(tiling.cell);
    if (nested.needs_inline_data_) return Rasterize(leaf, to_sheet);
  }
  *out_ << "q\n";
  ClipToShape(leaf, to_sheet);
  *out_ << "<< /PatternType 1 /PaintType 1 /TilingType ";
  out_->Int(std::clamp(tiling.tiling_type, 1, 3)) << "/BBox [";
  // BBox takes two opposite corners, unlike re, which takes a corner and a size.
  out_->Point({tiling.bbox.x0, tiling.bbox.y0}, 4).Point({tiling.bbox.x1, tiling.bbox.y1}, 4);
  *out_ << "] /XStep ";
  out_->Number(tiling.x_step, 4) << "/YStep ";
  // PostScript calls PaintProc with the pattern dictionary on the stack; the pop removes it.
  out_->Number(tiling.y_step, 4) << "/PaintProc {pop\n" << cell.text() << "} >> ";
  out_->MatrixArray(pattern) << "makepattern /Pattern setcolorspace setcolor\n";
  // The rectangle filled only has to cover the shape, as the clip set above gives the exact
  // outline. A shape without bounds takes those of the clip.
  const vexel::Rect area = leaf.shape->kind() == ShapeKind::kEverything
                               ? ClipBounds()
                               : to_sheet.MapRect(leaf.shape->Bounds()).Intersect(ClipBounds());
  const vexel::Rect bounded = area.Intersect({-1e5, -1e5, 1e5, 1e5});
  if (!bounded.IsNothing()) {
    out_->Point({bounded.x0, bounded.y0}, 2).Point({bounded.width(), bounded.height()}, 2);
    *out_ << "re f\n";
  }
  *out_ << "Q\n";
  // The pattern was set by operators written here and not through SetColor, so the remembered
  // colour is dropped.
  CurrentColor().clear();
}

// Last resort for what PostScript cannot say directly: draws the leaf through a raster port and
// writes the result as an RGB image. The image data follows inline in the file, so inside a
// procedure only the flag is raised, for the emitter that started the procedure to act on.
void PsEmitter::Rasterize(const Leaf& leaf, const Matrix& to_sheet) {
  if (in_procedure_) {
    needs_inline_data_ = true;
    return;
  }
  vexel::Rect area =
      leaf.shape->kind() == ShapeKind::kEverything
          ? ClipBounds()
          : to_sheet.MapRect(leaf.shape->Bounds(InsideGlyph::kNo)).Intersect(ClipBounds());
  area = area.Intersect({-1e5, -1e5, 1e5, 1e5});
  if (area.IsNothing() || area.width() <= 0 || area.height() <= 0) return;
  double scale = std::max(document_.options.gradient_resolution, 18.0) / 72;
  // Keeps the longer side within the limit. At a resolution of 300, an area of 1000 by 500 points
  // would be about 4167 pixels wide; the scale drops from 4.17 to 3 and gives 3000 by 1500.
  scale = std::min(scale, kMaxRasterSide / std::max(area.width(), area.height()));
  const int width = std::max(1, static_cast<int>(std::ceil(area.width() * scale)));
  const int height = std::max(1, static_cast<int>(std::ceil(area.height() * scale)));

  Bytes pixels(static_cast<size_t>(width) * height * 4);
  Raster raster;
  raster.pixels = pixels.data();
  raster.row_bytes = static_cast<ptrdiff_t>(width) * 4;
  raster.bounds = {0, 0, width, height};
  raster.color_space = ColorSpace::DeviceRgb();
  raster.has_alpha = true;
  {
    Ref<RasterPort> port = RasterPort::Make(raster);
    // Moves the top left corner of the area to the origin and turns y over, so that row 0 is the
    // top. The factors come from the rounded pixel counts and not from scale, so the pixels span
    // the area exactly: 10.1 points at a scale of 3 become 31 pixels, not 30.3.
    const Matrix to_raster = Matrix::Translation(-area.x0, -area.y1) *
                             Matrix::Scale(width / area.width(), -height / area.height());
    port->SetMatrix(Ctm() * to_raster);
    Leaf opaque = leaf;
    // Drawn on a copy without its compositing. A leaf with no paint takes the override paint, or
    // else the default one, as the port knows nothing of this emitter's.
    opaque.compositing = {};
    if (!opaque.paint) opaque.paint = override_paint_ ? override_paint_ : default_paint_;
    port->Draw(opaque);
    port->Flush();
  }
  Bytes rgb(static_cast<size_t>(width) * height * 3), open(static_cast<size_t>(width) * height);
  bool any = false;
  for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
    // Alpha is the first of the four bytes. The image has no partial coverage, so a pixel is
    // either open, from 128 up, or left out.
    open[i] = pixels[4 * i] >= 128;
    any |= open[i] != 0;
    rgb[3 * i] = pixels[4 * i + 1];
    rgb[3 * i + 1] = pixels[4 * i + 2];
    rgb[3 * i + 2] = pixels[4 * i + 3];
  }
  // Without a single open pixel nothing is written, not even the q.
  if (!any) return;
  const Matrix placed{area.width(), 0, 0, area.height(), area.x0, area.y0};
  Bytes image_info;
  *out_ << "q ";
  out_->MatrixArray(placed) << "cm\n";
  WriteOpenPixels(open, width, height);
  *out_ << "/DeviceRGB setcolorspace\n<< /ImageType 1 /Width ";
  out_->Int(width) << "/Height ";
  out_->Int(height) << "/BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [";
  // The matrix [w 0 0 -h 0 h] leads from the unit square to the pixels: y = 1 gives row 0 and y =
  // 0 gives row h, matching the top-down rows drawn above.
  out_->Int(width) << "0 0 ";
  out_->Int(-height) << "0 ";
  out_->Int(height) << "] >> ";
  WriteImageData(rgb, {}, "/image");
  *out_ << "Q\n";
}

}  // namespace zolf::vexel
