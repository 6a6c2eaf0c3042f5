// Copying one comment into another document, without what ties it to its own.
#pragma once

#include <cstdint>
#include <optional>

#include "cos/objects/views.h"

namespace zolf {

struct CommentCopy {
  CosDict annot;
  CosDict popup;  // may be null
  int32_t page_number;
  std::optional<String> in_reply_to;  // the parent's name
};

// Whether it is an annotation of a kind that is exported and imported.
bool IsComment(CosValue annot);
// `page_number` is that of an annotation of a page, which then loses its appearance. One of an FDF
// document names its page itself.
CommentCopy CopyComment(CosDict annot, std::optional<int32_t> page_number, CosDoc target);

}  // namespace zolf
