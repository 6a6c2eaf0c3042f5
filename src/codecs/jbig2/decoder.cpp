/*
 * Turns the JBIG2 data of an image into packed rows. Parse splits the data into segments with the
 * help of the globals, DecodePage draws the page, and ToImage packs and inverts it. The jbig2 code
 * reports trouble by throwing Failure, which is turned here into an empty result or a raised
 * error.
 */
#include "codecs/jbig2/decoder.h"

#include "codecs/jbig2/entries.h"
#include "codecs/jbig2/page_decoder.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using jbig2::Failure;

std::optional<jbig2::SegmentList> Parse(JBIG2Globals& globals, ByteSpan data) {
  try {
    return jbig2::SegmentList::ParsePage(data, globals.segments());
  } catch (const Failure&) {
    // Any Failure while parsing, even for data that end early, gives an empty result and not an
    // error.
    return std::nullopt;
  }
}

JBIG2Image ToImage(const jbig2::Bitmap& page) {
  JBIG2Image image = {
      static_cast<uint32_t>(page.width()), static_cast<uint32_t>(page.height()), {}};
  image.rows.ResizeForOverwrite(page.PackedRowSize() * image.height);
  page.Pack(image.rows.data());
  // Bitmap has 1 as black. The padding bits turn from 0 to 1 too, and so read as white.
  for (uint8_t& byte : image.rows) byte = static_cast<uint8_t>(~byte);
  return image;
}

}  // namespace

std::optional<JBIG2Image> JBIG2DecodeEmbedded(JBIG2Globals& globals, ByteSpan data,
                                              uint64_t read_bytes) {
  std::optional<jbig2::SegmentList> page = Parse(globals, data);
  if (!page) return std::nullopt;
  try {
    return ToImage(jbig2::DecodePage(globals.segments(), *page, read_bytes));
  } catch (const Failure& failure) {
    // Only these two kinds raise; the others give nothing.
    Require(failure.kind != Failure::Kind::kEndOfData, kErrJBIG2EndOfData);
    Require(failure.kind != Failure::Kind::kBadCode, kErrBadParameter);
    return std::nullopt;
  }
}

}  // namespace zolf
