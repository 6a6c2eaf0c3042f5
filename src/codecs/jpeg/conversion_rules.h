// The rules that the JPEG conversion holds data to on top of what the decoder reads.
#pragma once

#include "runtime/bytes.h"

namespace zolf::jpeg {

// True for data from a start-of-image marker to an end-of-image marker, of the sequential and
// progressive Huffman processes, whose quantisers, Huffman tables, frame and scan headers follow
// the conversion's rules; what the decoder itself refuses is left to it.
bool IsConvertibleJpeg(ByteSpan data);

}  // namespace zolf::jpeg
