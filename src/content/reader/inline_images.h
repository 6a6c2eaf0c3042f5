// Inline images as the reader meets them in content, outside the token loop.
#pragma once

#include <cstdint>
#include <optional>

#include "cos/objects/views.h"
#include "syntax/stream_cursor.h"

namespace zolf::reader {

// An entry of an inline image's dictionary, under its abbreviation or its full key.
CosValue InlineEntry(CosDict dict, KSAtom abbreviation, KSAtom key);

// The decoded size of an image of these counts, rows padded to whole bytes; nothing when it does
// not fit in 64 bits.
std::optional<uint64_t> InlineDataSize(int64_t width, int64_t height, int64_t components,
                                       int64_t bits);

// The image's data, decoded through its filters, over the content that stands at their start.
StmPtr OpenInlineData(Stream& content, CosDict dict);

// Reads `size` decoded bytes of the image through its filters, as they arrive, and leaves the
// cursor after its encoded data. Raises kErrPDEImageData when fewer come.
Bytes ReadInlineData(StreamCursor& input, CosDict dict, uint64_t size);

// Reads up to the EI that ends an image, allowing one stray token before it. Raises
// kErrPDEImageData when it is not there.
void ExpectInlineEnd(StreamCursor& input);

// Steps over the image whose BI was just read, keeping nothing; false where the image cannot be
// read or does not end at EI.
bool SkipInlineImage(CosDoc doc, StreamCursor& input);

}  // namespace zolf::reader
