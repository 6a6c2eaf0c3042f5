// Exporting and importing comments: a source yields copies, and a sink stores them.
#include "zolf/comments.h"

#include <algorithm>

#include "document/document.h"
#include "document/pages/page.h"
#include "document/progress.h"
#include "document/security/access.h"
#include "interactive/annotations/review.h"
#include "interactive/navigation/comment_copy.h"
#include "io/files/path_name.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "zolf/annot_handler.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr int32_t kLongestId = 256;

using CommentSink = FunctionRef<void(CommentCopy)>;

struct Monitor {
  KSProgressMonitor procs;
  void* data;
};

template <typename HandlerProc, typename... Args>
bool HandlerAllows(CosDict annot, HandlerProc PDAnnotHandler::*member, Args... args) {
  PDAnnotHandler* handler = PDGetAnnotHandlerByName(PDAnnotGetSubtype(annot));
  return !handler || !(handler->*member) || (handler->*member)(handler, args...);
}

// The handler of the comment is asked first, and then the filter. An error is a refusal.
bool MayExport(PDPage page, PDAnnot annot, PDAnnot copy, PDExportFilterProc filter) {
  bool allowed = false;
  TryLogged([&] {
    allowed = HandlerAllows(annot, &PDAnnotHandler::CanExport, annot, copy) &&
              (!filter || filter(page->doc, page, annot, copy));
  });
  return allowed;
}

bool MayImport(PDPage page, PDAnnot copy, PDImportFilterProc filter) {
  bool allowed = false;
  TryLogged([&] {
    allowed = HandlerAllows(copy, &PDAnnotHandler::CanImport, page->doc, page, copy) &&
              (!filter || filter(page->doc, page, copy));
  });
  return allowed;
}

// The comments on the first pages of a document.
struct PageSource {
  void CopyTo(CosDoc target, Monitor monitor, CommentSink sink) const {
    ProgressOperation progress(monitor.procs, monitor.data, std::max(page_count - 1, 0));
    for (int32_t number = 0; number < page_count; ++number) {
      // The first page is always taken, so that a monitor hears where the range starts.
      if (number > 0 && selection && selection[number].count <= 0) continue;
      const SmartPDPage page(doc, number);
      progress.Set(number);
      const int32_t count = selection ? selection[number].count : PDPageGetNumAnnots(page);
      for (int32_t i = 0; i < count; ++i) {
        const PDAnnot annot = selection ? selection[number].annots[i] : PDPageGetAnnot(page, i);
        if (!IsComment(annot)) continue;
        CommentCopy copy = CopyComment(annot, number, target, page);
        if (MayExport(page, annot, copy.annot, filter)) sink(std::move(copy));
      }
    }
    progress.End();
  }

  PDDoc doc;
  int32_t page_count;
  PDExportFilterProc filter = nullptr;
  const PDAnnotSelection* selection = nullptr;  // null for all
};

struct FdfSource {
  void CopyTo(CosDoc target, Monitor monitor, CommentSink sink) const {
    const CosArray annots =
        CosDict(CosDocGetRoot(fdf)).FindDict(atoms::FDF).FindArray(atoms::Annots);
    ProgressOperation progress(monitor.procs, monitor.data, annots.size());
    for (const CosValue annot : annots) {
      if (IsComment(annot)) sink(CopyComment(annot, std::nullopt, target));
      progress.Advance();
    }
    progress.End();
  }

  CosDoc fdf;
};

// Says which file the comments belong to.
void PutOrigin(CosDict fdf, PDDoc doc) {
  const CosArray ids = fdf.EnsureArray(atoms::ID);
  for (const int32_t index : {0, 1}) {
    uint8_t id[kLongestId];
    const size_t length = std::min(PDDocGetID(doc, index, id, kLongestId), kLongestId);
    const CosValue string = CosValue::NewString(fdf.Doc(), AsChars(ByteSpan(id, length)));
    CosStringSetHexFlag(string, true);
    ids.Append(string);
  }
  const KSFile file = PDDocGetFile(doc);
  const TextPtr path(KSTextNew());
  if (file && PathName::Of(file).GetDIPathAsText({}, path.get()) == kNoError) {
    fdf.PutString(atoms::UF, PdfStringOf(path.get()));
  }
}

CosDoc Export(const PageSource& source, Monitor monitor, int32_t* count) {
  const CosDoc target = CosDocCreate(0);
  ScopeExit close([&] { CosDocClose(target); });
  Broadcast(kPDDocWillExportAnnots, source.doc);
  const CosDict fdf = CosDict(CosDocGetRoot(target)).EnsureDict(atoms::FDF);
  const CosArray annots = fdf.EnsureArray(atoms::Annots);
  source.CopyTo(target, monitor, [&](const CommentCopy& copy) {
    copy.annot.PutInt(atoms::Page, copy.page_number);
    if (copy.in_reply_to) copy.annot.PutString(atoms::IRT, *copy.in_reply_to);
    annots.Append(copy.annot);
    if (copy.popup) annots.Append(copy.popup);
  });
  if (count) *count = annots.size();
  PutOrigin(fdf, source.doc);
  Broadcast(kPDDocDidExportAnnots, source.doc);
  close.Dismiss();
  return target;
}

// An error ends only this page. Returns how many annotations were added to it, so that a failure
// is not reported as an import.
int32_t AddToPage(PDPage page, std::span<const CommentCopy> comments) {
  int32_t added = 0;
  const auto add = [&](CosDict annot) {
    PDPageAddAnnot(page, kPDAnnotAtEnd, annot);
    ++added;
  };
  TryLogged([&] {
    for (const CommentCopy& comment : comments) {
      if (comment.popup) add(comment.popup);
      add(comment.annot);
      if (const auto& name = comment.in_reply_to) {
        PDPageSetAnnotInReplyToName(page, comment.annot, name->data(),
                                    static_cast<int32_t>(name->size()));
      }
    }
  });
  return added;
}

// Nothing is added until all is read, since the source may be the destination.
template <typename Source>
int32_t Import(PDDoc doc, const Source& source, Monitor monitor, PDImportFilterProc filter) {
  Require(IsPermitted(doc, kPDPermObjAnnot, kPDPermOpImport), kErrNotPermittedClass2);
  Broadcast(kPDDocWillImportAnnots, doc);
  Map<int32_t, Vector<CommentCopy>> by_page;
  source.CopyTo(doc->cos, monitor, [&](CommentCopy copy) {
    const int32_t number = copy.page_number;
    if (number < 0 || number >= PDDocGetNumPages(doc)) return;
    if (MayImport(SmartPDPage(doc, number), copy.annot, filter)) {
      by_page[number].push_back(std::move(copy));
    }
  });
  int32_t added = 0;
  for (const auto& [number, comments] : by_page) {
    added += AddToPage(SmartPDPage(doc, number), comments);
  }
  Broadcast(kPDDocDidImportAnnots, doc);
  return added;
}

}  // namespace
}  // namespace zolf

CosDoc PDDocExportNotes(PDDoc doc, void*, void*, KSProgressMonitor monitor, void* monitor_data,
                        PDExportFilterProc filter, int32_t* count) {
  return Guard([&] {
    return Export({doc, PDDocGetNumPages(doc), filter}, {monitor, monitor_data}, count);
  });
}

CosDoc PDDocExportSomeNotes(PDDoc doc, void*, void*, KSProgressMonitor monitor, void* monitor_data,
                            PDExportFilterProc filter, const PDAnnotSelection* selection,
                            int32_t* count) {
  return Guard([&] {
    Require(selection);
    return Export({doc, PDDocGetNumPages(doc), filter, selection}, {monitor, monitor_data}, count);
  });
}

int32_t PDDocImportCosDocNotes(PDDoc doc, CosDoc fdf, void*, void*, void*,
                               KSProgressMonitor monitor, void* monitor_data,
                               PDImportFilterProc filter) {
  return Guard([&] {
    Require(fdf);
    return Import(&Checked(doc), FdfSource{fdf}, {monitor, monitor_data}, filter);
  });
}

int32_t PDDocImportNotes(PDDoc doc, PDDoc source, KSProgressMonitor monitor, void* monitor_data,
                         PDImportFilterProc filter) {
  return Guard([&] {
    Require(IsPermitted(source, kPDPermObjAnnot, kPDPermOpExport), kErrNotPermittedClass2);
    const int32_t page_count = std::min(PDDocGetNumPages(doc), PDDocGetNumPages(source));
    return Import(doc, PageSource{source, page_count}, {monitor, monitor_data}, filter);
  });
}
