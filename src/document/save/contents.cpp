#include "document/pages/contents.h"
#include "document/document.h"
#include "document/progress.h"
#include "document/save/optimize.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// A page gets its own copy of content up to this length, which is cheaper to fetch than to share.
constexpr size_t kLongestUnsharedContent = 1024;

struct PageContents {
  CosDict page;
  Vector<CosStream> streams;
};

// An element of the array that is no stream draws nothing, as the content reader passes over it,
// so it is left out here too: refusing it would stop the save of a page that draws.
Vector<CosStream> StreamsOf(CosValue contents) {
  if (contents.IsStream()) return {contents};
  Vector<CosStream> streams;
  for (CosValue element : CosArray(contents)) {
    if (element.IsStream()) streams.push_back(element);
  }
  return streams;
}

bool IsFlateEncoded(CosStream stream) {
  const CosValue filter = stream.Get(atoms::Filter);
  return filter.IsName(atoms::FlateDecode) ||
         CosArray(filter).IndexOf(CosValue::Name(atoms::FlateDecode));
}

CosStream Decoded(CosStream stream, CosObjMap<CosStream>& shared) {
  if (IsFlateEncoded(stream)) return stream;
  if (const auto found = shared.find(stream); found != shared.end()) return found->second;
  Bytes content;
  bool damaged = false;
  // What cannot be decoded whole must stay as it is, or the rest would be lost.
  if (Try([&] { content = stream.ReadAll(kCosOpenFiltered, &damaged); }) || damaged) return stream;
  const CosStream decoded = CosStream::New(stream.Doc(), content);
  if (content.size() > kLongestUnsharedContent) shared.emplace(stream, decoded);
  return decoded;
}

}  // namespace

void PDDocConsolidateBackgrounds(PDDoc doc, const PDDocSaveParams& params) {
  const int32_t page_count = PDDocGetNumPages(doc);
  ProgressOperation progress(params.progress, params.progressData, kMsgMergingBackgrounds,
                             page_count);
  progress.Set(0);

  // No page changes before all have been looked at, so cancelling leaves them as they were.
  Vector<PageContents> pages;
  for (int32_t number = 0; number < page_count; ++number) {
    progress.Set(number);
    Require(!Canceller{params.cancel, params.cancelData}(), kErrSaveCanceled);
    const SmartPDPage page(doc, number);
    if (!PDPageHasTrapNetAnnot(page))
      pages.push_back({page->dict, StreamsOf(page->dict.Get(atoms::Contents))});
  }

  CosObjMap<CosStream> shared;
  for (const PageContents& contents : pages) {
    if (contents.streams.size() == 1) {
      contents.page.Put(atoms::Contents, Decoded(contents.streams[0], shared));
    } else if (!contents.streams.empty()) {
      const CosArray array = CosArray::New(doc->cos, CosKind::kIndirect);
      for (const CosStream stream : contents.streams) array.Append(Decoded(stream, shared));
      contents.page.Put(atoms::Contents, array);
    }
  }
  progress.End();
}

}  // namespace zolf
