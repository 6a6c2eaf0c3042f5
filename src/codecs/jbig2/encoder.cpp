/*
 * Turns packed one-bit rows into JBIG2 segments: page information, then one arithmetic-coded
 * generic region, with a file header and an end-of-page segment around them for a stand-alone
 * file. JBIG2EncodeImage checks the length, unpacks the rows into a bitmap in which 1 is black,
 * and hands it to EncodePage. Each segment's data is built in full before AppendSegment writes it,
 * because the length goes in front. EncodeRow takes its contexts from the same ContextWindow as
 * the region decoder, so a change to the window changes both directions at once.
 */
#include "codecs/jbig2/encoder.h"

#include <algorithm>

#include "codecs/jbig2/generic_template.h"
#include "codecs/jbig2/mq_encoder.h"
#include "codecs/jbig2/segment_header.h"

namespace zolf {
namespace jbig2 {
namespace {

constexpr size_t kTemplateNumber = 0;
constexpr GenericTemplate kTemplate = kGenericTemplates[kTemplateNumber];
constexpr uint8_t kPageNumber = 1;
constexpr uint8_t kRegionsChooseCombination = 0x40;  // a page flag

// Writes the low 32 bits, highest byte first: 640, which is 0x280, becomes 00 00 02 80.
void Append32(Bytes& out, int64_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendSegment(Bytes& out, uint32_t number, SegmentType type, const Bytes& data) {
  Append32(out, number);
  out.push_back(
      static_cast<uint8_t>(static_cast<uint8_t>(type) + (IsRegion(type) ? kImmediateRegion : 0)));
  out.push_back(0);  // refers to nothing
  out.push_back(kPageNumber);
  Append32(out, static_cast<int64_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

// Page information and region information both start with the size and two further numbers: the
// resolution, which is unknown, and the position, which is the origin.
Bytes SizeAndZeros(const Bitmap& page) {
  Bytes data;
  for (const int64_t value : {page.width(), page.height(), int64_t{0}, int64_t{0}})
    Append32(data, value);
  return data;
}

Bytes PageInformation(const Bitmap& page) {
  Bytes data = SizeAndZeros(page);
  data.push_back(kRegionsChooseCombination);
  data.resize(data.size() + 2);  // not striped
  return data;
}

void EncodeRow(MqEncoder& encoder, MqContexts& contexts, const Bitmap& page, int64_t y) {
  ContextWindow<kTemplateNumber> window;
  for (int64_t x = 0; x < page.width(); x += kPixelGroup) {
    const int64_t count = std::min(kPixelGroup, page.width() - x);
    window.BeginGroup(page, x, y);
    // Moves the group to the low bits, its leftmost pixel at bit count - 1, so the loop below runs
    // down to code from left to right.
    const Bitmap::Word pixels = page.Window(x, y) >> (Bitmap::kWordBits - count);
    // A skipped group needs no Advance: the pixels to the left stay white, and BeginGroup reloads
    // the rows above. Where SkipZeros declines, the white group is coded pixel by pixel.
    if (pixels == 0 && window.SurroundingsAreWhite() &&
        encoder.SkipZeros(contexts[0], static_cast<uint32_t>(count)))
      continue;
    for (int64_t i = count - 1; i >= 0; --i) {
      const uint32_t pixel = pixels >> i & 1;
      encoder.Encode(contexts[window.context()], pixel);
      window.Advance(pixel);
    }
  }
}

Bytes GenericRegion(const Bitmap& page) {
  Bytes data = SizeAndZeros(page);
  data.push_back(static_cast<uint8_t>(Combination::kXor));
  data.push_back(kTemplateNumber << 1);  // arithmetic coding, no typical prediction
  // Signed bytes, x before y: {-3, -1} goes out as fd ff.
  for (const Offset& pixel : kTemplate.nominal) {
    data.push_back(static_cast<uint8_t>(pixel.x));
    data.push_back(static_cast<uint8_t>(pixel.y));
  }
  MqEncoder encoder(data);
  // Made once for the region: what the contexts learn in one row carries over to the next, as it
  // does in DecodeGeneric.
  MqContexts contexts(kTemplate.ContextCount());
  for (int64_t y = 0; y < page.height(); ++y) EncodeRow(encoder, contexts, page, y);
  encoder.Flush();
  return data;
}

Bytes EncodePage(const Bitmap& page, const JBIG2EncodeParams& params) {
  Bytes out;
  if (params.stand_alone) {
    out.assign(kFileId.begin(), kFileId.end());
    out.push_back(kFileIsSequential | kFilePageCountUnknown);
  }
  // Numbers run on without a gap: when a blank page gets no region, the end-of-page segment is 1
  // instead of 2.
  uint32_t number = 0;
  AppendSegment(out, number++, SegmentType::kPageInformation, PageInformation(page));
  if (!params.omit_blank || !page.IsBlank())
    AppendSegment(out, number++, SegmentType::kGenericRegion, GenericRegion(page));
  if (params.stand_alone) AppendSegment(out, number, SegmentType::kEndOfPage, {});
  return out;
}

}  // namespace
}  // namespace jbig2

std::optional<Bytes> JBIG2EncodeImage(ByteSpan image, const JBIG2EncodeParams& params) {
  if (image.size() < params.ImageSize()) return std::nullopt;
  try {
    jbig2::Budget unlimited(UINT64_MAX);
    jbig2::Bitmap page(params.width, params.height, unlimited);
    page.Unpack(image);
    // Must come before EncodePage, whose shortcuts for blank pages and white groups take 0 as
    // white.
    if (!params.black_is_1) page.Invert();
    return jbig2::EncodePage(page, params);
  } catch (const jbig2::Failure&) {
    return std::nullopt;
  }
}

}  // namespace zolf
