/*
 * Draws one page into an RGB buffer, turns that buffer into a two-directory TIFF, and writes a
 * binary header, the PostScript and the TIFF to the output stream in that order.
 * WriteEpsWithPreview drives it: DrawPreview yields the pixels with their size and row stride, and
 * Tiff reads them by that stride and builds its whole result in memory. The header needs both
 * lengths, so the TIFF must be complete and the PostScript's length known before the first byte
 * goes out. Nothing is shared between calls; failures travel as raised errors.
 */
#include "print/eps_preview.h"

#include <cmath>
#include <memory>

#include "document/pages/page.h"
#include "print/page_geometry.h"
#include "render/page/content_drawing.h"
#include "render/page/draw_options.h"
#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"
#include "zolf/draw.h"
#include "zolf/file.h"
#include "zolf/page.h"
#include "zolf/preferences.h"

namespace zolf::print {
namespace {

// The palette: a 6 x 6 x 6 colour cube, then 40 grays from black to white.
constexpr int kCube = 216;
// Cube and grays must total 256: an index has to fit in one byte, and the TIFF colour map reads
// exactly 256 entries.
constexpr int kGrays = 40;

uint8_t CubeLevel(int i) { return static_cast<uint8_t>(i * 51); }
// Adding 19, half of the divisor 39 rounded down, rounds to the nearest level: step 20 gives 5119
// / 39 = 131.
uint8_t GrayLevel(int i) { return static_cast<uint8_t>((i * 255 + kGrays / 2 - 1) / (kGrays - 1)); }

Vector<uint8_t> Palette() {
  Vector<uint8_t> rgb;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) rgb.insert(rgb.end(), {CubeLevel(r), CubeLevel(g), CubeLevel(b)});
  for (int i = 0; i < kGrays; ++i)
    rgb.insert(rgb.end(), {GrayLevel(i), GrayLevel(i), GrayLevel(i)});
  return rgb;
}

// The nearer of the nearest cube colour and the nearest gray.
uint8_t PaletteIndex(const Vector<uint8_t>& palette, uint8_t r, uint8_t g, uint8_t b) {
  // Adding 25 before dividing by 51 rounds each channel to the nearest cube level: 25 goes to
  // level 0 and 26 to level 1 (51). The weights 36, 6 and 1 follow the loop order in Palette.
  const int cube = (r + 25) / 51 * 36 + (g + 25) / 51 * 6 + (b + 25) / 51;
  // The mean of the channels, scaled to 0..39 and rounded. For r = g = b = 128 this is step 20,
  // index 236, level 131; the cube offers only 153, so the gray wins.
  const int gray = kCube + ((r + g + b) * (kGrays - 1) + 382) / 765;
  auto distance = [&](int i) {
    const int dr = palette[3 * i] - r, dg = palette[3 * i + 1] - g, db = palette[3 * i + 2] - b;
    return dr * dr + dg * dg + db * db;
  };
  // A tie goes to the cube, so pure white gets 215 and not 255.
  return static_cast<uint8_t>(distance(gray) < distance(cube) ? gray : cube);
}

void Put16(Vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
}
void Put32(Vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
// Overwrites four bytes that must already exist, which is how an offset is filled in once its
// target's position is known.
void Patch32(Vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
void Align4(Vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}

struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
};

// Writes a directory and points `link` (the offset of the previous next-directory field) at it;
// returns the offset of its own next-directory field.
size_t PutDirectory(Vector<uint8_t>& out, size_t link, std::initializer_list<Entry> entries) {
  // Padding comes before the size is taken, so that the link points at the directory itself and
  // not at the padding.
  Align4(out);
  Patch32(out, link, static_cast<uint32_t>(out.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    Put16(out, e.tag);
    Put16(out, e.type);
    Put32(out, e.count);
    Put32(out, e.value);  // a SHORT sits in the low two bytes
  }
  const size_t next = out.size();
  // Zero ends the chain of directories until a later call patches this field.
  Put32(out, 0);
  return next;
}

constexpr uint16_t kShort = 3, kLong = 4;

// TIFF 6.0: the palette image, then the mask.
Vector<uint8_t> Tiff(const uint8_t* rgb, ptrdiff_t row_bytes, uint32_t width, uint32_t height) {
  const Vector<uint8_t> palette = Palette();
  Vector<uint8_t> out = {'I', 'I'};
  Put16(out, 42);
  const size_t first_link = out.size();
  Put32(out, 0);

  const size_t colour_rows = out.size();
  // Mask rows are padded to whole bytes: a width of 10 takes 2 bytes a row.
  Vector<uint8_t> mask_bits((width + 7) / 8 * height, 0);
  const size_t mask_row = (width + 7) / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = rgb + y * row_bytes;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
      out.push_back(PaletteIndex(palette, r, g, b));
      // Any pixel that is not pure white counts as painted. The leftmost pixel is the high bit, so
      // x = 10 sets 0x20 in the row's second byte.
      if (r != 255 || g != 255 || b != 255) mask_bits[y * mask_row + x / 8] |= 0x80 >> (x % 8);
    }
  }
  const uint32_t colour_count = width * height;
  Align4(out);
  const size_t map = out.size();
  // The map holds all reds, then all greens, then all blues, unlike the interleaved palette.
  // Multiplying by 257 stretches 8 bits over 16, taking 255 to 65535.
  for (int channel = 0; channel < 3; ++channel)
    for (int i = 0; i < 256; ++i) Put16(out, palette[3 * i + channel] * 257u);
  // Entries stand in ascending tag order, as TIFF requires. With no rows-per-strip entry the whole
  // image is a single strip, so one offset and one byte count describe it.
  const size_t link = PutDirectory(out, first_link,
                                   {{254, kShort, 1, 0},
                                    {256, kShort, 1, width},
                                    {257, kShort, 1, height},
                                    {258, kShort, 1, 8},
                                    {259, kShort, 1, 1},
                                    {262, kShort, 1, 3},
                                    {273, kLong, 1, static_cast<uint32_t>(colour_rows)},
                                    {279, kLong, 1, colour_count},
                                    {320, kShort, 768, static_cast<uint32_t>(map)}});

  Align4(out);
  const size_t mask_at = out.size();
  out.insert(out.end(), mask_bits.begin(), mask_bits.end());
  PutDirectory(out, link,
               {{254, kShort, 1, 4},
                {256, kShort, 1, width},
                {257, kShort, 1, height},
                {258, kShort, 1, 1},
                {259, kShort, 1, 1},
                {262, kShort, 1, 4},
                {273, kLong, 1, static_cast<uint32_t>(mask_at)},
                {279, kLong, 1, static_cast<uint32_t>(mask_bits.size())}});
  return out;
}

// The page in RGB at 72 dpi, its first row the top of the page, on white.
Vector<uint8_t> DrawPreview(PDPage page, uint32_t& width, uint32_t& height, ptrdiff_t& row_bytes) {
  const PageGeometry g = GeometryOf(page);
  const double w = std::round(g.width), h = std::round(g.height);
  Require(w >= 1 && h >= 1 && w <= limits::kEpsPreviewSide && h <= limits::kEpsPreviewSide,
          kErrInternal);
  width = static_cast<uint32_t>(w);
  height = static_cast<uint32_t>(h);
  // The second matrix replaces y by h - y, which puts the top of the page in the first row. At one
  // pixel per point no scaling is needed.
  const vexel::Matrix m = g.page_to_sheet * vexel::Matrix{1, 0, 0, -1, 0, h};
  const KSFixedMatrix matrix{KSDoubleToFixed(m.a), KSDoubleToFixed(m.b), KSDoubleToFixed(m.c),
                             KSDoubleToFixed(m.d), KSDoubleToFixed(m.e), KSDoubleToFixed(m.f)};
  const KSFixedRect destination{0, KSDoubleToFixed(h), KSDoubleToFixed(w), 0};
  const PDPageDrawFlags flags = kPDDrawErase | kPDDrawAnnots | kPDDrawForPrinting;
  // Smoothed as the screen is, by the host's preference.
  const auto level = static_cast<uint32_t>(PDPrefGetAntialiasLevel());
  const PDSmoothFlags smoothing = ((level & kAntialiasText) ? kPDSmoothText : 0) |
                                  ((level & kAntialiasLineArt) ? kPDSmoothLineArt : 0) |
                                  ((level & kAntialiasImages) ? kPDSmoothImage : 0);
  // Without a buffer the call only returns the size needed. The drawing call below must repeat the
  // same arguments for that size to hold.
  const int32_t size =
      PDPageDrawContentsToMemory(page, flags, &matrix, nullptr, smoothing, atoms::DeviceRGB, 8,
                                 &destination, nullptr, 0, nullptr, nullptr);
  // Filled with white, so rows that an interrupted drawing never reaches stay blank and out of the
  // mask.
  Vector<uint8_t> pixels(static_cast<size_t>(size), 255);
  // A page whose content ends in an error shows what was drawn, as its PostScript does; the
  // error goes to the document's log.
  const KSErrorCode error = Try([&] {
    PDPageDrawContentsToMemory(page, flags, &matrix, nullptr, smoothing, atoms::DeviceRGB, 8,
                               &destination, pixels.data(), size, nullptr, nullptr);
  });
  if (error == kErrNoMemory || error == kErrBadParameter) Raise(error);
  if (error) PDDrawErrorFilter(PDPageGetDoc(page), error, nullptr);
  // Rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes and is stored in 16.
  row_bytes = (static_cast<ptrdiff_t>(width) * 3 + 3) / 4 * 4;
  return pixels;
}

// The element size is 1, so the returned count is in bytes and anything less than `count` is a
// short write.
void Write(KSStm out, const void* data, size_t count) {
  Require(KSStmWrite(data, 1, static_cast<int32_t>(count), out) == static_cast<int32_t>(count),
          kErrFileWrite);
}

}  // namespace

void WriteEpsWithPreview(PDDoc doc, int32_t page_index, KSFileSys fs, KSPathName postscript,
                         KSStm out) {
  // The preview is made first, so that a failure leaves the caller's stream untouched.
  Vector<uint8_t> tiff;
  {
    // The page and its pixels live only within this block; just the finished TIFF is kept for the
    // copying below.
    const SmartPDPage page(doc, page_index);
    uint32_t width = 0, height = 0;
    ptrdiff_t row_bytes = 0;
    const Vector<uint8_t> pixels = DrawPreview(page, width, height, row_bytes);
    tiff = Tiff(pixels.data(), row_bytes, width, height);
  }
  KSFile file = nullptr;
  RaiseIfError(KSFileSysOpenFile(fs, postscript, kKSFileRead, &file));
  // Errors are caught here so that the file is closed before they are raised again.
  const KSErrorCode error = Try([&] {
    const uint64_t length = KSFileGetEOF64(file);
    // The header's offsets and lengths are 32-bit, so header, PostScript and TIFF together must
    // stay within that range.
    Require(length <= UINT32_MAX - 32 - tiff.size(), kErrNumberOutOfRange);
    // The DOS EPS binary header: PostScript at 32, no metafile, the TIFF after the PostScript.
    Vector<uint8_t> header = {0xC5, 0xD0, 0xD3, 0xC6};
    // An empty PostScript file gets offset 0 as well as length 0; the TIFF then follows the header
    // directly.
    Put32(header, length ? 32 : 0);
    Put32(header, static_cast<uint32_t>(length));
    Put32(header, 0);
    Put32(header, 0);
    Put32(header, static_cast<uint32_t>(32 + length));
    Put32(header, static_cast<uint32_t>(tiff.size()));
    // 0xFFFF stands for no checksum. The two zero bytes after it bring the header to the 32 bytes
    // that the offsets count on.
    Put16(header, 0xFFFF);
    Put16(header, 0);
    Write(out, header.data(), header.size());
    uint8_t block[1024];
    for (uint64_t left = length; left > 0;) {
      const int32_t got =
          KSFileRead(file, block, static_cast<int32_t>(std::min<uint64_t>(left, sizeof block)));
      // The header has already promised `length` bytes, so a file that ends early is an error. A
      // read may return less than asked; only what arrived is written and subtracted.
      Require(got > 0, kErrFileRead);
      Write(out, block, static_cast<size_t>(got));
      left -= static_cast<uint64_t>(got);
    }
    Write(out, tiff.data(), tiff.size());
  });
  KSFileClose(file);
  RaiseIfError(error);
}

}  // namespace zolf::print
