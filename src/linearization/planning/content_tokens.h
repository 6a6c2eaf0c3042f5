// Reading a page's content token by token, without interpreting it.
#pragma once

#include <optional>

#include "cos/objects/views.h"
#include "syntax/byte_cursor.h"
#include "syntax/token.h"

namespace zolf {

// The streams of a page's /Contents.
Vector<CosValue> ContentStreamsOf(CosDict page);
// Their decoded bytes, joined as the interpreter joins them: a space after each piece but the
// last, an empty one too, and what is no stream passed over; nothing if any stream is damaged.
std::optional<Bytes> ReadWholePageContent(CosDict page);

// False at the end. An inline image counts as one token, "BI", whose data are read with the
// content's `resources`. Raises for malformed content. `start` is where the token begins, after
// the white space and comments before it.
bool ReadContentToken(CosDoc doc, CosDict resources, ByteCursor& input, CosToken& token,
                      size_t* start = nullptr);

}  // namespace zolf
