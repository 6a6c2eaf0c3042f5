#include "document/merging/document_data.h"

#include "document/bead_ring.h"
#include "document/catalog.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/info.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/time/pdf_date.h"

namespace zolf {
namespace {

// Copying a page leaves nulls where its beads were; the copies fill them as they come. A B entry
// that is not an array is the page's own damage, told by the array calls on it.
void AddBeadToPage(CosDict page, CosDict bead) {
  const CosValue found = page.Get(atoms::B);
  if (found.IsNull()) page.Put(atoms::B, CosArray::New(page.Doc()));
  const CosArray beads(page.Get(atoms::B).handle());
  beads.Put(beads.IndexOf({}).value_or(beads.size()), bead);
}

// The thread is whole and listed by now, so a page that cannot take its bead costs only the
// links from the pages that follow.
void AddBeadsToPages(PDDoc destination, CosDict thread) {
  const KSErrorCode code = Try([&] {
    for (const CosDict bead : BeadRing(thread.FindDict(atoms::F))) {
      if (const CosDict page = bead.FindDict(atoms::P)) AddBeadToPage(page, bead);
    }
  });
  if (code) PDDocLogHandled(destination, code, __FILE_NAME__, __LINE__);
}

CosDict CopyBead(MergeRecord& merge, CosDict bead, CosDict thread) {
  const CosDict source_page = bead.FindDict(atoms::P);
  const CosDict page = merge.FindCopy(source_page);
  const CosDict copy = CosDict::New(merge.destination->cos, CosKind::kIndirect);
  copy.Put(atoms::T, thread);
  copy.Put(atoms::P, page);
  copy.Put(atoms::R, merge.Copy(bead.Get(atoms::R)));
  return copy;
}

CosDict CopyThread(MergeRecord& merge, CosDict thread) {
  const CosDict copy = CosDict::New(merge.destination->cos, CosKind::kIndirect);
  copy.Put(atoms::I, merge.Copy(thread.Get(atoms::I)));
  Vector<CosDict> beads = BeadRing(thread.FindDict(atoms::F));
  for (CosDict& bead : beads) bead = CopyBead(merge, bead, copy);
  for (size_t i = 0; i < beads.size(); ++i) {
    const CosDict next = beads[(i + 1) % beads.size()];
    beads[i].Put(atoms::N, next);
    next.Put(atoms::V, beads[i]);
  }
  if (!beads.empty()) copy.Put(atoms::F, beads.front());
  return copy;
}

}  // namespace

void PDMergeCopyThreads(MergeRecord& merge) {
  const CosArray source_threads = merge.source->catalog.FindArray(atoms::Threads);
  if (!source_threads) return;
  const CosArray threads =
      merge.destination->catalog.EnsureArray(atoms::Threads, CosKind::kIndirect);
  for (const CosValue thread : source_threads) {
    if (!thread.IsDict()) continue;
    const CosDict copy = CopyThread(merge, thread);
    threads.Append(copy);
    AddBeadsToPages(merge.destination, copy);
    Broadcast(kPDDocDidAddThread, merge.destination, copy.handle());
  }
}

void PDMergeInfo(const MergeRecord& merge) {
  for (const char* key : {"Title", "Subject", "Author", "Creator", "Producer"}) {
    const String value = GetInfo(merge.source, key);
    if (!value.empty()) SetInfo(merge.destination, key, value);
  }
  const String now = CurrentPdfDate();
  SetInfo(merge.destination, "CreationDate", now);
  SetInfo(merge.destination, "ModDate", now);
}

void PDMergeMarkInfo(const MergeRecord& merge) {
  const CosDict catalog = merge.destination->catalog;
  if (PDDocIsTagged(merge.destination) && !PDDocIsTagged(merge.source)) {
    catalog.EnsureDict(atoms::MarkInfo).PutBool(atoms::Marked, false);
  }
  if (merge.source->catalog.FindDict(atoms::MarkInfo).FindBool(atoms::UserProperties) == true) {
    catalog.EnsureDict(atoms::MarkInfo).PutBool(atoms::UserProperties, true);
  }
}

}  // namespace zolf
