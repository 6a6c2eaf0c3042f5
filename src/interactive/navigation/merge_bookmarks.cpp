#include "interactive/navigation/merge_bookmarks.h"

#include "document/document.h"
#include "document/merging/merge_record.h"
#include "interactive/navigation/outline.h"
#include "io/files/path_name.h"
#include "values/text/text_ptr.h"
#include "zolf/file_sys.h"

namespace zolf {
namespace {

CosDict CopyItem(MergeRecord& merge, CosDict item) {
  const CosDict copy = CosDict::New(merge.destination->cos, CosKind::kIndirect);
  for (const KSAtom key : {atoms::Title, atoms::Dest, atoms::A, atoms::AA, atoms::F, atoms::C}) {
    if (const auto value = item.Find(key)) copy.Put(key, merge.Copy(*value));
  }
  if (const CosDict element = item.FindDict(atoms::SE)) {
    merge.bookmark_elements.emplace_back(copy, element);
  }
  return copy;
}

// A copy joins its parent once it is complete, and before the parent joins its own, so that no
// count is carried up more than one level.
CosDict CopyOutline(MergeRecord& merge, CosDict root) {
  Vector<CosDict> copies;
  for (OutlineWalker walker(root); walker.Next();) {
    if (!walker.is_leaving()) {
      copies.push_back(CopyItem(merge, walker.item()));
    } else if (copies.size() > 1) {
      const CosDict copy = copies.back();
      copies.pop_back();
      const int32_t count = SignedCount(copy);
      if (count && SignedCount(walker.item()) < 0) copy.PutInt(atoms::Count, -count);
      PDBookmarkAddChild(copies.back(), copy);
    }
  }
  return copies.front();
}

String DisplayPath(PDDoc doc) {
  const KSFile file = PDDocGetFile(doc);
  const PathName path = file ? PathName::Of(file) : PathName();
  const TextPtr text(KSTextNew());
  if (path) KSFileSysDisplayKSTextFromPath(path.GetFileSys(), path.GetKSPathName(), text.get());
  return PdfStringOf(text.get());
}

}  // namespace

void PDMergeCopyBookmarks(MergeRecord& merge) {
  const CosDict root = FindBookmarkRoot(merge.source);
  if (!root.IsDict() || !root.Has(atoms::First)) return;
  const CosDict copy = CopyOutline(merge, root);
  if (!copy.Has(atoms::First)) return;

  const PDDoc doc = merge.destination;
  if (merge.destination_was_empty) {
    copy.PutName(atoms::Type, atoms::Outlines);
    doc->catalog.Put(atoms::Outlines, copy);
    doc->outlines = copy;
  } else {
    AddSubtree(PDDocGetBookmarkRoot(doc), copy, DisplayPath(merge.source));
    // The subtree is left with the destination [null 0 0 1], which names no page and no way of
    // fitting it, so no reader can go there: it goes to the first page brought in instead.
    if (!merge.pages.empty()) {
      copy.Put(atoms::Dest,
               CosArray::New(doc->cos, {merge.pages.front(), CosValue::Name(atoms::Fit)}));
    }
  }
  merge.copied_outline = copy;
}

void PDMergeDiscardBookmarks(MergeRecord& merge) {
  if (merge.destination_was_empty) {
    merge.destination->catalog.Remove(atoms::Outlines);
    merge.destination->outlines = {};
  }
  PDBookmarkDestroy(std::exchange(merge.copied_outline, {}));
}

}  // namespace zolf
