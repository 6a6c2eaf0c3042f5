// Images, image masks and the masks of images, as PostScript level 2 image dictionaries.

#include "codecs/flate/flate.h"
#include "graphics/model/color_converter.h"
#include "graphics/print/ps_emitter.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

// More rectangles than this make a mask's clip too costly; the image is then drawn whole.
constexpr size_t kMaxMaskRectangles = 40000;
// The longest string that PostScript takes (PLRM, appendix B).
constexpr size_t kMaxStringBytes = 65535;

// An image or mask read whole into memory. `data` has room for `height` rows of `row_bytes` each,
// while `rows_read` says how many of them were filled. Code that turns a sample into a fraction
// divides by `top` and not by the largest value of `bits`, as thinned indexes keep their small
// values in 8-bit samples.
struct Samples {
  int width = 0, height = 0;
  int bits = 8;        // the image's own, or 8 when it was thinned out
  unsigned top = 255;  // the sample value that stands for the top of the decode range
  int rows_read = 0;   // what the data gave; the rest is not painted
  size_t row_bytes = 0;
  Bytes data;
};

unsigned SampleAt(const uint8_t* row, size_t index, int bits);

// All rows of an image at the grid its producer gives for `width` x `height` (0: the image's
// own), thinned out to every n-th row and column (as 8-bit samples) when they would not fit in
// the bound.
std::optional<Samples> ReadSamples(const Image& image, int width_wanted = 0,
                                   int height_wanted = 0) {
  const ImageInfo& info = image.info();
  if (info.width <= 0 || info.height <= 0 || !image.producer()) return std::nullopt;
  const ImageRequest request{
      {0, 0, info.width, info.height},
      width_wanted > 0 ? std::min(width_wanted, info.width) : info.width,
      height_wanted > 0 ? std::min(height_wanted, info.height) : info.height};
  // The producer may settle on a grid other than the one requested, so all sizes below come from
  // `rows` and not from `request` or `info`.
  Ref<ImageRows> rows = image.producer()->Open(request);
  if (!rows || rows->width() <= 0 || rows->height() <= 0) return std::nullopt;
  const int width = rows->width(), height = rows->height();
  const size_t own_row_bytes = info.RowBytes(width);
  const double total = double(own_row_bytes) * height;
  // Thinning acts on both axes, hence the square root: data of five times the bound gives sqrt(5)
  // = 2.24, so step 3, and about a ninth of the pixels stay.
  const int step = total <= double(limits::kPrintImageBytes)
                       ? 1
                       : static_cast<int>(std::ceil(std::sqrt(total / limits::kPrintImageBytes)));
  Samples samples;
  // Rounded up so that the last partial step still gives a column: 1000 pixels at step 3 make 334,
  // the last one taken from column 333 * 3 = 999, which is still inside the row.
  samples.width = (width + step - 1) / step;
  samples.height = (height + step - 1) / step;
  const int per_pixel = info.kind == ImageKind::kColor ? info.SamplesPerPixel() : 1;
  samples.bits = step == 1 ? info.bits_per_component : 8;
  // Indexes and colour keys are compared as they stand, so they are not stretched.
  const bool keeps_values =
      info.color_space &&
      (info.color_space->family() == ColorFamily::kIndexed || !info.color_key.empty());
  samples.row_bytes = step == 1 ? own_row_bytes : size_t(samples.width) * per_pixel;
  samples.data.resize(samples.row_bytes * samples.height);
  const unsigned top = (1u << info.bits_per_component) - 1;
  samples.top = step == 1 || keeps_values ? top : 255;
  for (int y = 0, out = 0; y < height && out < samples.height; y += step, ++out) {
    const uint8_t* row = rows->Row(y);
    // A missing row ends the reading, and `rows_read` stays at the rows copied so far.
    // WithRowsClipped later keeps the unfilled rest off the page.
    if (!row) break;
    samples.rows_read = out + 1;
    uint8_t* into = samples.data.data() + out * samples.row_bytes;
    if (step == 1) {
      std::memcpy(into, row, samples.row_bytes);
      continue;
    }
    for (int x = 0; x < samples.width; ++x) {
      for (int c = 0; c < per_pixel; ++c) {
        const unsigned s = SampleAt(row, size_t(x) * step * per_pixel + c, info.bits_per_component);
        // Stretches a sample to the full 8-bit range, with top / 2 added for rounding: a 4-bit 7
        // becomes (7 * 255 + 7) / 15 = 119.
        into[size_t(x) * per_pixel + c] =
            static_cast<uint8_t>(keeps_values ? s : (s * 255 + top / 2) / top);
      }
    }
  }
  return samples;
}

// Nothing when no row came; else a clip to the rows that came, under the image's matrix.
std::optional<Samples> WithRowsClipped(std::optional<Samples> samples, PsWriter& out) {
  // The clip is given in the unit square, so the image's matrix must be in force where `out` ends
  // up. The first row lies at y = 1, so the rows that came are the upper part: 30 of 40 rows give
  // the rectangle 0 0.25 1 0.75. Nothing is written when the result is empty.
  if (!samples || samples->rows_read == 0) return std::nullopt;
  if (samples->rows_read < samples->height) {
    const double shown = double(samples->rows_read) / samples->height;
    out.Number(0).Number(1 - shown, 6).Number(1).Number(shown, 6) << "re W n\n";
  }
  return samples;
}

// Reads sample `index` of a packed row, counted in samples and not in pixels. Sixteen-bit samples
// have their high byte first. Smaller ones are packed from the high bit down and must not cross a
// byte, which holds for 1, 2 and 4 bits: sample 5 at 2 bits starts at bit 10, so it is row[1]
// shifted right by 8 - 2 - 2 = 4 and masked with 3.
unsigned SampleAt(const uint8_t* row, size_t index, int bits) {
  switch (bits) {
    case 8:
      return row[index];
    case 16:
      return unsigned{row[2 * index]} << 8 | row[2 * index + 1];
    default: {
      const size_t bit = index * bits;
      const unsigned byte = row[bit / 8];
      return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
  }
}

// 1 where the mask lets the image through, a byte for each pixel.
Bytes OpenPixels(const Image& mask, int& width, int& height) {
  // An unreadable mask gives an empty result and leaves `width` and `height` untouched, so callers
  // test the result before they use the sizes.
  const std::optional<Samples> samples = ReadSamples(mask);
  if (!samples) return {};
  width = samples->width;
  height = samples->height;
  const ImageInfo& info = mask.info();
  const Interval decode = mask.Decode(0);
  const int bits = samples->bits;
  const unsigned top = samples->top;
  Bytes open(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = samples->data.data() + y * samples->row_bytes;
    for (int x = 0; x < width; ++x) {
      const float value = decode.At(SampleAt(row, x, bits) / float(top));
      // The two kinds of mask have opposite senses: a stencil marks where its decoded value is 0,
      // while other masks hold opacity and let through what is at least half opaque.
      const bool through = info.kind == ImageKind::kStencil ? value < 0.5f : value >= 0.5f;
      open[static_cast<size_t>(y) * width + x] = through;
    }
  }
  return open;
}

// Rectangles over the open pixels, in the unit square (the first row at the top).
void WriteOpenArea(PsWriter& out, ByteSpan open, int width, int height) {
  // A stretch of open pixels from x0 up to but not including x1, which has looked the same since
  // row y0.
  struct Run {
    int x0, x1, y0;
  };
  Vector<Run> runs, next;
  size_t count = 0;
  // The path is gathered apart from `out`, because whether it is used at all is known only after
  // the rectangles have been counted.
  PsWriter path;
  const auto emit = [&](const Run& run, int y_end) {
    const double x0 = double(run.x0) / width, x1 = double(run.x1) / width;
    const double top = 1 - double(run.y0) / height, bottom = 1 - double(y_end) / height;
    path.Number(x0, 6).Number(bottom, 6).Number(x1 - x0, 6).Number(top - bottom, 6) << "re\n";
    ++count;
  };
  // The extra pass at y == height has no pixels, so `next` stays empty and every run still growing
  // is emitted with the bottom edge as its end. For two rows of 0110, the run {1, 3, 0} survives
  // row 1 and comes out here as 0.25 0 0.5 1. The count is checked between rows, so it may pass
  // the limit by part of a row.
  for (int y = 0; y <= height && count <= kMaxMaskRectangles; ++y) {
    next.clear();
    if (y < height) {
      const uint8_t* row = open.data() + static_cast<size_t>(y) * width;
      for (int x = 0; x < width;) {
        if (!row[x]) {
          ++x;
          continue;
        }
        const int start = x;
        while (x < width && row[x]) ++x;
        next.push_back({start, x, y});
      }
    }
    // Runs that continue unchanged from the row above grow downwards.
    size_t j = 0;
    // Both lists are ordered by x0, so `j` only moves forward and each row is matched in one
    // sweep. A run continues only if both its ends agree; a run that widens or narrows is emitted,
    // and its successor starts afresh at row y.
    for (const Run& run : runs) {
      while (j < next.size() && next[j].x0 < run.x0) ++j;
      if (j < next.size() && next[j].x0 == run.x0 && next[j].x1 == run.x1) {
        next[j].y0 = run.y0;
      } else {
        emit(run, y);
      }
    }
    runs.swap(next);
  }
  // Leaving without a clip shows the whole image. This must come before the path is written, or a
  // partial area would cut the image.
  if (count > kMaxMaskRectangles) return;
  // No pixel is open, so the clip becomes an empty path and hides everything. Writing no clip
  // would do the opposite and show it all.
  if (count == 0) {
    out << "n W n\n";
    return;
  }
  out << path.text() << "W n\n";
}

// Whether samples in `space` can go to the printer as they stand, under a device space. A profile
// rules this out, except for CMYK when CIE-based output is off, and so does a conversion target
// for the space. Families other than gray, RGB and CMYK need converting, or an Indexed space over
// a direct base.
bool IsDirect(const ColorSpace& space, const PsDocument& document) {
  if (space.profile() && (space.family() != ColorFamily::kCmyk || document.options.cie_based)) {
    return false;
  }
  if (ConversionTarget(&space, document)) return false;
  return space.family() == ColorFamily::kGray || space.family() == ColorFamily::kRgb ||
         space.family() == ColorFamily::kCmyk;
}

std::optional<std::string_view> OnlyFilter(const ValueDict& parameters);

// The grid to which a JPEG 2000 image is decoded so that it has no more than `max_dpi` pixels
// per inch where it is placed; {0, 0} for the image's own.
std::pair<int, int> JpxGrid(const Image& image, const Matrix& to_sheet, double max_dpi) {
  const ImageInfo& info = image.info();
  if (max_dpi <= 0 || !image.producer()) return {0, 0};
  // The matrix maps the unit square to the sheet in units of 1/72 inch, so the length of (a, b) is
  // the placed width even when the image is rotated. A width of 144 units is 2 inches, which at
  // 300 dpi asks for 600 pixels.
  const double inches_wide = std::hypot(to_sheet.a, to_sheet.b) / 72;
  const double inches_high = std::hypot(to_sheet.c, to_sheet.d) / 72;
  const int width = std::max(1, static_cast<int>(std::ceil(inches_wide * max_dpi)));
  const int height = std::max(1, static_cast<int>(std::ceil(inches_high * max_dpi)));
  // The image is already coarse enough on both axes. If just one axis exceeds the limit, the other
  // is held to its own size below, so the grid never enlarges the image.
  if (width >= info.width && height >= info.height) return {0, 0};
  const std::optional<EncodedImage> encoded = image.producer()->Encoded();
  const std::optional<std::string_view> filter =
      encoded && encoded->parameters ? OnlyFilter(*encoded->parameters) : std::nullopt;
  if (!filter || *filter != "JPXDecode") return {0, 0};
  return {std::min(width, info.width), std::min(height, info.height)};
}

// The name of the filter when the data has exactly one, given as an array of one item. A chain of
// filters gives nothing, since callers want data that a single decoder can take. The result may
// point into `parameters`, so it must not outlive them.
std::optional<std::string_view> OnlyFilter(const ValueDict& parameters) {
  const Value* filters = parameters.Find("Filter");
  const auto* array = filters ? std::get_if<Ref<const ValueArray>>(filters) : nullptr;
  if (!array || (*array)->items.size() != 1) return std::nullopt;
  if (const auto* name = std::get_if<Name>(&(*array)->items[0])) return name->text;
  if (const auto* text = std::get_if<String>(&(*array)->items[0])) return *text;
  return std::nullopt;
}

}  // namespace

void PsEmitter::WriteOpenPixels(ByteSpan open, int width, int height) {
  WriteOpenArea(*out_, open, width, height);
}

void PsEmitter::ClipToMask(const Image& mask) {
  int width = 0, height = 0;
  const Bytes open = OpenPixels(mask, width, height);
  // A mask that cannot be read leaves the image unclipped. Otherwise the area is in the unit
  // square, so the image's matrix must already be set; the mask's grid need not match the image's.
  if (open.empty()) return;
  WriteOpenArea(*out_, open, width, height);
}

// Writes the data for the image dictionary that the caller has just left on the operand stack, and
// paints it. `filter` names the encoding that the data already has, and is empty for raw samples;
// only raw ones are deflated here. `op` must start with a slash, which is dropped where the
// operator is run directly.
void PsEmitter::WriteImageData(ByteSpan samples, std::string_view filter, std::string_view op) {
  const PostScriptOptions& options = document_.options;
  Bytes deflated;
  const bool flate =
      filter.empty() && options.level >= 3 && options.compress && samples.size() > 64;
  if (flate) Deflate(samples, deflated);
  const ByteSpan data = flate ? ByteSpan(deflated) : samples;
  if (in_glyph_) {
    // A glyph's procedure runs whenever the glyph is shown, so its data stands in a string.
    if (data.size() > kMaxStringBytes) {
      // The limit counts the bytes of the string after any deflating, not the hex digits that
      // spell it. Data beyond it is not written, and the flag records that the glyph's procedure
      // cannot hold this image.
      needs_inline_data_ = true;
      return;
    }
    *out_ << "dup /DataSource ";
    out_->HexString(data);
    if (flate || !filter.empty()) *out_ << ' ' << (flate ? "/FlateDecode" : filter) << " filter";
    *out_ << " put " << op.substr(1) << '\n';
    return;
  }
  *out_ << (flate ? "/FlateDecode" : filter.empty() ? "null" : filter) << ' ';
  // The count is that of the bytes before ASCII85, so it is the same in both forms: 1000 raw
  // samples give "null 1000 /image load ZIm". The data has to follow at once, as it is read from
  // the program text itself.
  out_->Int(static_cast<int64_t>(data.size())) << op << " load ZIm\n";
  if (options.binary) {
    *out_ << AsChars(data) << '\n';
  } else {
    out_->Ascii85(data);
  }
}

void PsEmitter::WriteImage(const Image& image, const Matrix& to_sheet) {
  // Outside a glyph, WriteImageData puts the samples inline after the operator, which a
  // procedure's body cannot hold. So the flag is raised before anything is written.
  if (in_procedure_ && !in_glyph_) {
    needs_inline_data_ = true;
    return;
  }
  const ImageInfo& info = image.info();
  if (info.width <= 0 || info.height <= 0 || !info.color_space) return;
  if (HandledByOpi(info.opi.get())) return;
  const ColorSpace& space = *info.color_space;

  *out_ << "q ";
  out_->MatrixArray(to_sheet) << "cm\n";
  if (info.mask) ClipToMask(*info.mask);
  // Alpha and colour keys need decoded samples for their clip, so such images cannot pass through
  // encoded. When WritePassThrough returns false it has written nothing, and the path below starts
  // from the same state.
  if (!info.mask && !info.has_alpha && info.color_key.empty() && WritePassThrough(image)) {
    *out_ << "Q\n";
    return;
  }
  const auto [grid_width, grid_height] = JpxGrid(image, to_sheet, document_.options.jpx_max_dpi);
  std::optional<Samples> samples =
      WithRowsClipped(ReadSamples(image, grid_width, grid_height), *out_);
  if (!samples) {
    *out_ << "Q\n";
    return;
  }
  const int width = samples->width, height = samples->height;
  const int bits = samples->bits;
  const int components = info.ColorComponents();
  const int per_pixel = info.SamplesPerPixel();
  const size_t pixels = static_cast<size_t>(width) * height;

  // Colour keys and alpha samples become a clip of the pixels that show.
  if (!info.color_key.empty() || info.has_alpha) {
    Bytes open(pixels);
    const unsigned top = samples->top;
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = samples->data.data() + y * samples->row_bytes;
      for (int x = 0; x < width; ++x) {
        bool through = true;
        if (info.has_alpha) {
          // The alpha sample follows the colour samples of its pixel. Half opaque or more shows:
          // with 8 bits, 128 * 2 = 256 reaches 255, while 127 * 2 = 254 does not.
          through = SampleAt(row, size_t(x) * per_pixel + components, bits) * 2 >= top;
        }
        if (!info.color_key.empty()) {
          // A pixel is hidden when every component lies in its range, ends included; one component
          // outside is enough to show it. The ranges apply to undecoded samples, which is why
          // ReadSamples leaves the values of such images unstretched.
          bool keyed = true;
          for (int c = 0; c < components && c < int(info.color_key.size()); ++c) {
            const unsigned s = SampleAt(row, size_t(x) * per_pixel + c, bits);
            keyed &= s >= info.color_key[c].min && s <= info.color_key[c].max;
          }
          through &= !keyed;
        }
        open[size_t(y) * width + x] = through;
      }
    }
    WriteOpenArea(*out_, open, width, height);
  }

  const PostScriptOptions& options = document_.options;
  // CMYK samples that go out CIE-based keep their inks, in their profile's space.
  const Ref<const ColorSpace> cie_cmyk =
      !info.has_alpha && bits <= 8 ? CieCmykSpace(&space) : nullptr;
  // Interleaved alpha would be read as a further colour component, and 16 bits is not a depth that
  // an image dictionary accepts, so both take the conversion to 8 bits below.
  const bool direct =
      (IsDirect(space, document_) || (cie_cmyk && space.family() == ColorFamily::kCmyk)) &&
      !info.has_alpha && bits <= 8;
  const bool indexed = space.family() == ColorFamily::kIndexed && space.base() &&
                       (IsDirect(*space.base(), document_) || cie_cmyk) && !info.has_alpha &&
                       bits <= 8;
  const ColorSpace* target = direct || indexed ? nullptr : ConversionTarget(&space, document_);
  const bool cie = !direct && !indexed && GoesOutCieBased(&space, options);
  // Owns the converted samples that `data` may come to view, so it has to live until
  // WriteImageData has run.
  Bytes converted;
  ByteSpan data = samples->data;
  int out_bits = bits;
  ColorFamily family = space.family();
  if (indexed) {
    const ColorSpace& base = *space.base();
    const String base_space =
        cie_cmyk ? CmykSpaceOperand(*cie_cmyk) : String(DeviceSpaceName(base.family(), document_));
    *out_ << "[/Indexed " << base_space << ' ';
    // The operand is the highest index, not the number of entries: a table of 16 colours is
    // written with 15.
    out_->Int(space.table_entries() - 1);
    out_->HexString(space.table()) << "] setcolorspace\n";
  } else if (direct && cie_cmyk) {
    const String operand = CmykSpaceOperand(*cie_cmyk);
    *out_ << operand << " setcolorspace\n";
  } else if (direct) {
    *out_ << DeviceSpaceName(family, document_) << " setcolorspace\n";
  } else {
    // Everything else becomes 8-bit RGB, or CMYK from spaces whose inks are CMYK's.
    // ICC-based samples go out in ZRGB when the printer manages colour.
    // Samples that the sheet's policy converts go out in the destination's device space.
    const bool to_cmyk = !cie && (space.family() == ColorFamily::kCmyk ||
                                  (space.base() && space.base()->family() == ColorFamily::kCmyk));
    family = target ? target->family() : to_cmyk ? ColorFamily::kCmyk : ColorFamily::kRgb;
    const int out_components = family == ColorFamily::kCmyk  ? 4
                               : family == ColorFamily::kRgb ? 3
                                                             : 1;
    const Ref<const ColorSpace> destination =
        target ? Ref<const ColorSpace>(target)
               : (to_cmyk ? ColorSpace::DeviceCmyk() : ColorSpace::DeviceRgb());
    const Ref<const ColorSpace> source =
        target && space.family() != ColorFamily::kIndexed
            ? document_.conversion->dict.SourceFor(info.color_space, destination)
            : info.color_space;
    ColorConverter converter(
        source, destination,
        target ? document_.conversion->dict.ToConversionOptions() : ConversionOptions{});
    const unsigned top = samples->top;
    // Holds the colour components alone; alpha is left behind here, as its effect is already in
    // the clip.
    Bytes row_in(static_cast<size_t>(width) * components);
    converted.resize(pixels * out_components);
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = samples->data.data() + y * samples->row_bytes;
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < components; ++c) {
          const float fraction = SampleAt(row, size_t(x) * per_pixel + c, bits) / float(top);
          const Interval decode = image.Decode(c);
          const Interval range = space.Range(c);
          const float value = decode.At(fraction);
          // The converter takes bytes. An index is passed as its own number, while other values
          // are scaled over the component's range: 0 in a range of -100 to 100 is 127.5, which
          // rounds to 128. The lower bound on the divisor keeps an empty range from dividing by
          // zero.
          const float byte =
              space.family() == ColorFamily::kIndexed
                  ? value
                  : (value - range.min) / std::max(range.max - range.min, 1e-6f) * 255;
          row_in[size_t(x) * components + c] =
              static_cast<uint8_t>(std::clamp(byte + 0.5f, 0.0f, 255.0f));
        }
      }
      converter.ConvertRow(row_in.data(), converted.data() + size_t(y) * width * out_components,
                           static_cast<size_t>(width));
    }
    data = converted;
    out_bits = 8;
    if (cie) {
      *out_ << CieSpaceName(family) << " setcolorspace\n";
    } else if (target) {
      *out_ << PlainSpaceName(family) << " setcolorspace\n";
    } else {
      *out_ << DeviceSpaceName(family, document_) << " setcolorspace\n";
    }
  }

  *out_ << "<< /ImageType 1 /Width ";
  out_->Int(width) << "/Height ";
  out_->Int(height) << "/BitsPerComponent ";
  out_->Int(out_bits) << "/Decode [";
  if (indexed) {
    // An Indexed space takes decoded samples as indexes, so the range maps each sample to itself:
    // 4 bits give [0 15]. Thinned indexes sit unstretched in 8 bits, and [0 255] keeps them too.
    out_->Int(0).Int((1 << bits) - 1);
  } else if (direct) {
    for (int c = 0; c < components; ++c) {
      out_->Number(image.Decode(c).min, 4).Number(image.Decode(c).max, 4);
    }
  } else {
    const int n = family == ColorFamily::kCmyk ? 4 : family == ColorFamily::kRgb ? 3 : 1;
    for (int c = 0; c < n; ++c) *out_ << "0 1 ";
  }
  *out_ << "] /ImageMatrix [";
  // Maps the unit square to the sample grid with y turned over, because the first row is the top
  // one: y = 1 goes to row 0 and y = 0 to row `height`.
  out_->Int(width) << "0 0 ";
  out_->Int(-height) << "0 ";
  out_->Int(height) << "]";
  if (info.interpolate) *out_ << " /Interpolate true";
  *out_ << " >> ";
  WriteImageData(data, {}, "/image");
  *out_ << "Q\n";
}

void PsEmitter::WriteStencil(const Image& mask, const Matrix& to_sheet,
                             const ConstantPaint& paint) {
  if (in_procedure_ && !in_glyph_) {
    needs_inline_data_ = true;
    return;
  }
  if (!SetColor(paint)) return;
  // The row clip is kept aside because it must follow the matrix in the output, and the matrix is
  // not written until the mask is known to have rows.
  PsWriter clip;
  std::optional<Samples> samples = WithRowsClipped(ReadSamples(mask), clip);
  if (!samples) return;
  const ImageInfo& info = mask.info();
  ByteSpan data = samples->data;
  Bytes ones;
  bool invert = mask.Decode(0).min > mask.Decode(0).max;
  if (info.kind == ImageKind::kAlpha || samples->bits != 1) {
    // Opacity becomes one bit: what is at least half opaque is painted.
    int width = 0, height = 0;
    // Reads the mask a second time at its own grid, so the sizes equal those in `samples` that the
    // dictionary uses.
    const Bytes open = OpenPixels(mask, width, height);
    const size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
    ones.resize(row_bytes * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // A 0 bit paints under the decode [0 1], so closed pixels get the 1 bits. In a row of 10
        // pixels, 2 bytes long, pixel 9 is 0x40 in the second byte.
        if (!open[size_t(y) * width + x]) ones[y * row_bytes + x / 8] |= 0x80 >> (x % 8);
      }
    }
    data = ones;
    // OpenPixels has already applied the mask's decode; inverting again would paint the closed
    // pixels.
    invert = false;
  }
  *out_ << "q ";
  out_->MatrixArray(to_sheet) << "cm\n" << clip.text() << "<< /ImageType 1 /Width ";
  out_->Int(samples->width) << "/Height ";
  out_->Int(samples->height) << "/BitsPerComponent 1 /Decode " << (invert ? "[1 0]" : "[0 1]");
  *out_ << " /ImageMatrix [";
  out_->Int(samples->width) << "0 0 ";
  out_->Int(-samples->height) << "0 ";
  out_->Int(samples->height) << "] >> ";
  WriteImageData(data, {}, "/imagemask");
  *out_ << "Q\n";
}

// Sends a JPEG as it is, for the printer to decode. The caller must have checked that there is a
// colour space and set the matrix, and it closes the graphics state afterwards. Each refusal comes
// before the first output, so false means that nothing was written.
bool PsEmitter::WritePassThrough(const Image& image) {
  const ImageInfo& info = image.info();
  const Ref<const ColorSpace> cie_cmyk = info.color_space->family() == ColorFamily::kCmyk
                                             ? CieCmykSpace(info.color_space.get())
                                             : nullptr;
  if (info.bits_per_component != 8 || !(IsDirect(*info.color_space, document_) || cie_cmyk) ||
      !image.producer()) {
    return false;
  }
  std::optional<EncodedImage> encoded = image.producer()->Encoded();
  if (!encoded || !encoded->parameters) return false;
  const std::optional<std::string_view> filter = OnlyFilter(*encoded->parameters);
  if (!filter || *filter != "DCTDecode") return false;
  // Progressive JPEG data can be decoded from LanguageLevel 3 on; for lower levels the image goes
  // out as samples.
  if (encoded->is_progressive_jpeg && document_.options.level < 3) return false;
  if (cie_cmyk) {
    const String operand = CmykSpaceOperand(*cie_cmyk);
    *out_ << operand << " setcolorspace\n";
  } else {
    *out_ << DeviceSpaceName(info.color_space->family(), document_) << " setcolorspace\n";
  }
  *out_ << "<< /ImageType 1 /Width ";
  // The size is the image's own, since encoded data is neither thinned nor reduced to another
  // grid.
  out_->Int(info.width) << "/Height ";
  out_->Int(info.height) << "/BitsPerComponent 8 /Decode [";
  for (int c = 0; c < info.ColorComponents(); ++c) {
    out_->Number(image.Decode(c).min, 4).Number(image.Decode(c).max, 4);
  }
  *out_ << "] /ImageMatrix [";
  out_->Int(info.width) << "0 0 ";
  out_->Int(-info.height) << "0 ";
  out_->Int(info.height) << "] >> ";
  WriteImageData(encoded->data, "/DCTDecode", "/image");
  return true;
}

}  // namespace zolf::vexel
