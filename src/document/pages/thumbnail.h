// The records behind PDThumb, and what drawing needs to know to make a thumbnail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cos/objects/views.h"
#include "document/progress.h"
#include "runtime/bytes.h"
#include "runtime/memory.h"
#include "zolf/thumbnail.h"

// A page's record: when the page gets another thumbnail, its record shows that one.
struct _t_PDPageThumb : zolf::KSAlloc {
  _t_PDPageThumb(PDDoc owner, zolf::CosDict page_dict) : doc(owner), page(page_dict) {}

  const PDDoc doc;
  const zolf::CosDict page;
  zolf::CosStream stream;
  uint32_t ref_count = 0;
};

namespace zolf {

struct ThumbnailFormat {
  int32_t BitsPerPixel() const {
    return lookup.empty() ? components * bits_per_component : bits_per_component;
  }
  size_t RowBytes(int32_t width) const {
    return (static_cast<size_t>(width) * BitsPerPixel() + 7) / 8;
  }

  int32_t components;  // of the colour space or, if it is indexed, of its base
  int32_t bits_per_component;
  ByteSpan lookup;  // empty unless indexed
};

// The page is to be drawn on white with its annotations, in the initial state of its layers, with
// its flipped matrix times `scale`. With 24 bits a pixel, it is drawn at four times the size and
// averaged.
struct ThumbnailRequest {
  ThumbnailFormat format;
  KSFixed scale;
  int32_t width;
  int32_t height;
  MutableByteSpan rows;
  Canceller cancelled;
};

// A reference to the record of a page, which from now on shows `stream`, a thumbnail that is
// known to be sound.
PDThumb AcquireThumbRecord(PDDoc doc, CosDict page, CosStream stream);
// Only unlinks the stream, which other pages may share.
void PDPageDeleteThumb(PDPage page);
// Frees the records that nobody holds, the last first, while more than `keep` records remain.
// Returns whether it freed any.
bool PDDocFreeThumbs(PDDoc doc, size_t keep);
// The records that the document keeps, held or not.
size_t PDDocCountThumbRecords(PDDoc doc);

}  // namespace zolf
