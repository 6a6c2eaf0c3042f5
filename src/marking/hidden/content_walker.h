// Finds a character that a drawing numbered in a page's editable content, by walking the content
// depth-first in drawing order and counting characters; and takes marked characters out of their
// text elements on the way back.
#pragma once

#include <memory>

#include "marking/hidden/char_records.h"
#include "runtime/containers.h"
#include "zolf/content_objects.h"
#include "zolf/document.h"
#include "zolf/geometry.h"
#include "zolf/page.h"

namespace zolf {

class HTStackElem;

class HTContentWalker {
 public:
  explicit HTContentWalker(PDPage page);
  // Pops what is left, so that marked characters go and changed content is written back.
  ~HTContentWalker();
  HTContentWalker(const HTContentWalker&) = delete;
  HTContentWalker& operator=(const HTContentWalker&) = delete;

  // Acquires the page's content.
  void Begin();
  // Walks to page character `index`, which must grow from call to call, and answers whether it
  // lies in a text element of `content_stream`. With a record, fills its element index, bounds,
  // origin, code, text and white space.
  bool Advance(CosObj content_stream, uint32_t index, InfoForEachChar* record,
               uint32_t* element_index = nullptr);
  // Marks the character for removal, when Advance finds it.
  void MarkForRemoval(CosObj content_stream, uint32_t index);
  // Pops every element, the page last; raises what writing back raises.
  void Finish();

 private:
  void Pop();
  enum class ClipRole : uint8_t { kNone, kClips, kClipsNothing };
  void Push(PDEElement element, const HTStackElem& parent, ClipRole role = ClipRole::kNone);
  void PushClipText(PDEElement element, const HTStackElem& parent);
  void TakeClipCopy(HTStackElem& parent, PDEText text, uint32_t k);

  PDPage page_;
  Vector<std::shared_ptr<HTStackElem>> stack_;
  uint32_t characters_before_ = 0;
  int64_t last_index_ = -1;
  Set<CosObj, CosObjLess> visited_forms_;
  Set<PDEElement> seen_clip_text_;
};

// Fills the record of character `k` of text element `text`, whose space `to_page` maps to the
// page's. A font or Unicode problem gives the text "." and is logged in `doc`; bounds and matrix
// problems raise.
void HTFillCharacterInfo(PDDoc doc, PDEText text, const KSFloatMatrix& to_page,
                         InfoForEachChar& record, uint32_t k);

}  // namespace zolf
