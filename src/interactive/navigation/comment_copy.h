// Copying one comment into another document, without what ties it to its own.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "cos/objects/views.h"
#include "runtime/error.h"
#include "runtime/hook.h"
#include "zolf/document.h"

namespace zolf {

struct CommentCopy {
  CosDict annot;
  CosDict popup;  // may be null
  int32_t page_number;
  std::optional<String> in_reply_to;  // the parent's name
};

// Whether it is an annotation of a kind that is exported and imported.
bool IsComment(CosValue annot);

// Runs a step whose failure costs only itself, and writes that failure to the diagnostic log.
template <class Step>
void TryLogged(Step step, int line = __builtin_LINE(), const char* file = __builtin_FILE()) {
  if (const KSErrorCode code = Try(step)) {
    const char* name = std::strrchr(file, '/');
    LogHandledError(code, name ? name + 1 : file, line);
  }
}
// The geospatial points of a comment of the page, as a direct array of target; the null object
// when it has none.
inline Hook<CosObj(PDPage page, CosObj annot, CosDoc target)> comment_geo_points_hook;

// `page_number` is that of an annotation of a page, which then loses its appearance; with the
// page, a geospatial comment gets its points on the earth. One of an FDF document names its page
// itself.
CommentCopy CopyComment(CosDict annot, std::optional<int32_t> page_number, CosDoc target,
                        PDPage page = nullptr);

}  // namespace zolf
