// What the code for bookmarks shares, beyond zolf/bookmark.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/function_ref.h"
#include "zolf/bookmark.h"

namespace zolf {

// Null, where PDDocGetBookmarkRoot would make one.
CosDict FindBookmarkRoot(PDDoc doc);
// Negative while the bookmark is closed.
int32_t SignedCount(CosDict bookmark);
// Tells a bookmark, and the ancestors that show it, that it has `delta` more descendants to show.
void PDBookmarkAdjustCounts(CosDict bookmark, int64_t delta);
void AddSubtree(CosDict bookmark, CosDict source, std::string_view title);

// Runs `change` between the two notifications, and returns what it raised.
KSErrorCode TryBookmarkChange(PDBookmark bookmark, KSAtom key, FunctionRef<void()> change);
// The same, and then raises what it raised.
void ChangeBookmark(PDBookmark bookmark, KSAtom key, FunctionRef<void()> change);
// The PDF text string of a text that may be null.
String TitleBytes(KSText title);

// Visits a bookmark and its descendants, each once however their links loop.
class OutlineWalker {
 public:
  explicit OutlineWalker(CosDict root, int32_t max_depth = kPDBookmarkAnyDepth)
      : root_(root), max_depth_(max_depth) {}

  // Moves on. Each bookmark is met twice: before its children, and then after them.
  bool Next();
  CosDict item() const { return path_.back(); }
  bool is_leaving() const { return leaving_; }

 private:
  bool Enter(CosValue item);

  const CosDict root_;
  const int32_t max_depth_;
  Vector<CosDict> path_;
  CosObjSet seen_;
  bool leaving_ = false;
};

}  // namespace zolf
