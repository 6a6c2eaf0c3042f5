/*
 * Copies objects from a source document into a destination while keeping one map from source
 * object to copy, so that shared objects stay shared. Each copy runs through callbacks that decide
 * what is copied, replaced or dropped. References to pages not copied yet are noted on the way,
 * and ResolvePageReferences must run after the last page copy to fill them. Two checks, on
 * permission and on disk space, stand apart and come before any copying.
 */
#include "document/merging/merge_record.h"

#include "cos/graph/copy.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/security/access.h"
#include "io/files/file.h"
#include "runtime/error.h"

namespace zolf {
namespace {

constexpr uint64_t kSpareTemporaryBytes = 200 * 1024;

// Told by its keys, so a bead without a /Type is found too.
bool IsBead(CosDict dict) { return dict.Has(atoms::N) && dict.Has(atoms::V) && dict.Has(atoms::R); }

MergeRecord& Self(void* data) { return *static_cast<MergeRecord*>(data); }

}  // namespace

MergeRecord::MergeRecord(PDDoc to, PDDoc from, PageRange from_pages, int32_t to_first)
    : destination(to),
      source(from),
      destination_was_empty(PDDocGetNumPages(to) == 0),
      source_pages(from_pages),
      first_page(to_first) {}

CosValue MergeRecord::FindCopy(CosValue source_object) const {
  const auto found = copies_.find(source_object);
  return found == copies_.end() ? CosValue() : found->second;
}

uint32_t MergeRecord::Decide(CosValue object, CosValue container, CosValue key,
                             CosObj* replacement) const {
  *replacement = FindCopy(object);
  // This comes before the tests on type, so a page that already has a copy is linked at once.
  if (*replacement != kCosNullObj) return kCosCopyReplace;
  // A node of the page tree may lack its /Type.
  if (container == page_in_hand_ && key.IsName(atoms::Parent)) return kCosCopyDrop;
  if (!object.IsDict()) return kCosCopyObject;

  const CosDict dict = object;
  const CosValue type = dict.Get(atoms::Type);
  // The replacement is still null here. If page 1 links to page 3, the copy of page 1 holds no
  // page there until page 3 has its copy and the noted reference is resolved.
  if (type.IsName(atoms::Page)) return kCosCopyReplaceAndReport;
  // A bead would bring its whole thread along.
  if (type.IsName(atoms::Pages) || (container.IsArray() && IsBead(dict))) return kCosCopyDrop;
  return kCosCopyObject;
}

void MergeRecord::NotePageReference(CosValue copy, CosValue container, CosValue key,
                                    int32_t position) {
  // A null key means that the container is an array and `position` counts. The page is read from
  // the source container, as FindCopy looks up source objects.
  const CosValue page =
      key ? CosDict(container).Get(*key.AsCosName()) : CosArray(container)[position];
  page_references_.push_back({copy, key, position, page});
}

CosValue MergeRecord::CopyGuided(CosValue value) {
  static constexpr CosCopyProcs kProcs = {
      [](void* self, CosObj object, CosObj container, CosObj key, int32_t, CosDoc,
         CosObj* replacement) { return Self(self).Decide(object, container, key, replacement); },
      [](void* self, CosObj original, CosObj copy) { Self(self).copies_.emplace(original, copy); },
      [](void* self, CosObj copy, CosObj container, CosObj key, int32_t position) {
        Self(self).NotePageReference(copy, container, key, position);
      }};
  return CosObjCopyGuided(value, destination->cos, &kProcs, this);
}

CosValue MergeRecord::Copy(CosValue value) {
  CosObj replacement = kCosNullObj;
  // A direct value is always copied anew. An indirect one may give its earlier copy, or null for a
  // page without one and for a page tree node.
  const bool is_new = !value.IsIndirect() || Decide(value, {}, {}, &replacement) == kCosCopyObject;
  return is_new ? CopyGuided(value) : CosValue(replacement);
}

CosDict MergeRecord::CopyPage(CosDict page) {
  Require(page.IsDict() && page.HasName(atoms::Type, atoms::Page), kErrBadPage);
  const ScopedValue in_hand(page_in_hand_, page);
  // Copy would answer null for a page not copied yet, since Decide only reports pages, so this
  // goes past it.
  const CosDict copy = CopyGuided(page);
  Require(copy.IsDict(), kErrPageCopyFailed);
  copy.Remove(atoms::Parent);
  return MakeIndirect(copy);
}

void MergeRecord::ResolvePageReferences() {
  // The list is emptied first, so a later call handles only references noted since. Those to pages
  // that were not copied are skipped.
  for (const PageReference& reference : std::exchange(page_references_, {})) {
    const CosValue page = FindCopy(reference.source_page);
    if (!page || !reference.container) continue;
    if (reference.key) {
      CosDict(reference.container).Put(*reference.key.AsCosName(), page);
    } else {
      CosArray(reference.container).Put(reference.position, page);
    }
  }
}

void CheckMergeSource(PDDoc doc, PDDoc source) {
  // The copies would lose the source's protection.
  if (&Checked(source) != doc && WillSaveEncrypted(source)) {
    PDDocRequirePermission(source, kPDPermObjDoc, kPDPermOpSecure);
  }
  Require(!(source->flags & kPDDocNewMajorVersion), kErrNotUnderstood);
}

void CheckTemporarySpace(PDDoc source, int32_t page_count) {
  const KSFile file = PDDocGetFile(source);
  Require(file, kErrFileIO);
  // An average over the file: 10,000,000 bytes in 100 pages make 100,000 a page, so 5 pages need
  // 500,000 + 204,800 bytes free.
  const uint64_t bytes_per_page = KSFileGetEOF64(file) / PDDocGetNumPages(source);
  const PathName folder = PathName::Temporary(nullptr).GetParent();
  Require(folder && KSFileSysGetStorageFreeSpace64(folder.GetFileSys(), folder.GetKSPathName()) >=
                        bytes_per_page * page_count + kSpareTemporaryBytes,
          kErrNoTempSpace);
}

}  // namespace zolf
