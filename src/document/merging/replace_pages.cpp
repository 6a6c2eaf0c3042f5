// Giving pages the appearance of another document's pages.
#include "cos/objects/version.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/flags.h"
#include "document/hooks.h"
#include "document/merging/merge_record.h"
#include "document/objects.h"
#include "document/pages/geometry.h"
#include "document/pages/page_change.h"
#include "document/pages/page_tree_edit.h"
#include "document/progress.h"
#include "document/security/access.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr int32_t kPreparationSteps = 3;

// Takes the entry out of `from`, since a direct object cannot lie in both.
void MoveEntry(CosDict from, CosDict to, KSAtom key) {
  const CosValue value = from.Get(key);
  from.Remove(key);
  to.Put(key, value);
}

// Gives `page` the notes of `copy` whose text it does not have yet.
void TakeNotes(CosDict copy, CosDict page) {
  if (page.Has(atoms::Annots) && !page.FindArray(atoms::Annots)) return;
  HashSet<std::string_view> texts;
  for (const CosDict annot : page.FindArray(atoms::Annots))
    texts.insert(annot.FindString(atoms::Contents).value_or(""));
  texts.erase("");

  Vector<CosDict> taken;
  CosObjSet seen;
  const CosArray annots = copy.FindArray(atoms::Annots);
  for (const CosDict annot : annots) {
    const std::optional<std::string_view> text = annot.FindString(atoms::Contents);
    const bool is_note =
        annot.HasName(atoms::Subtype, atoms::Text) || annot.HasName(atoms::Subtype, atoms::Popup);
    if (!is_note || !text || texts.contains(*text)) continue;
    for (const CosDict part : {annot, annot.FindDict(atoms::Popup)}) {
      if (part && seen.insert(part).second) taken.push_back(part);
    }
  }
  for (auto annot = taken.rbegin(); annot != taken.rend(); ++annot) {
    if (annot->Has(atoms::P)) annot->Put(atoms::P, page);
    page.EnsureArray(atoms::Annots).Append(ShareOrCopy(*annot, page.Doc()));
  }
}

class PageReplacer {
 public:
  PageReplacer(PDDoc doc, int32_t first, PDDoc source, PageRange source_pages, bool merge_notes)
      : doc_(doc), merge_(doc, source, source_pages, first), merge_notes_(merge_notes) {}

  // All pages are copied before any is replaced, so that the two ranges may overlap.
  void Run(ProgressOperation& progress, Canceller cancelled) {
    for (int32_t step = 0; step < kPreparationSteps; ++step) progress.Advance();
    const PageRange range = merge_.source_pages;
    bool stopped = false;
    // Pages copied before a failure are replaced all the same: there is no undo.
    const KSErrorCode error = Try([&] {
      for (int32_t i = 0; i < range.count() && !stopped; ++i) {
        CopyAppearance(range.first + i, merge_.first_page + i);
        progress.Set(kPreparationSteps + i);
        stopped = cancelled();
      }
    });
    merge_.ResolvePageReferences();

    document_hooks::detach_structure(doc_, merge_.first_page,
                                     static_cast<int32_t>(replacements_.size()));
    for (const Replacement& replacement : replacements_) Apply(replacement);
    RaiseIfError(error);
    // A cancelled replacement brings no layers along.
    if (!stopped) document_hooks::merge_layers(merge_);
    progress.Set(range.count() + kPreparationSteps + 1);
    CosDocRaiseVersion(doc_->cos, CosDocGetVersionPacked(merge_.source->cos));
  }

 private:
  struct Replacement {
    int32_t number;
    CosDict page;
    CosDict copy;
    InheritedAttributes attributes;
  };

  void CopyAppearance(int32_t source_number, int32_t number) {
    const CosDict source_page = PDPageTreeGetPageObj(merge_.source, source_number);
    const CosDict page = PDPageTreeGetPageObj(doc_, number);
    Require(page, kErrBadPage);
    const CosDict copy = merge_.CopyPage(source_page);
    // Links to the source's page lead to the page that shows it.
    merge_.RecordCopy(source_page, page);
    const InheritedAttributes attributes(source_page);
    if (!copy.Has(atoms::Resources))
      copy.Put(atoms::Resources, merge_.Copy(attributes.resources()));
    merge_.pages.push_back(page);
    merge_.source_pages.last = source_number;
    replacements_.push_back({number, page, copy, attributes});
  }

  // The old contents and thumbnail are only unlinked: other pages may share them.
  void Apply(const Replacement& replacement) {
    const CosDict dict = replacement.page;
    dict.Remove(atoms::StructParents);
    dict.Remove(atoms::PieceInfo);
    for (const KSAtom key : {atoms::Contents, atoms::Resources, atoms::Thumb})
      MoveEntry(replacement.copy, dict, key);
    if (merge_notes_) TakeNotes(replacement.copy, dict);
    replacement.attributes.ApplyGeometry(dict);

    const SmartPDPage page(doc_, replacement.number);
    DiscardDrawingContent(page);
    PDPageClearFlags(page);
    PDPageRefreshGeometry(page);
    document_hooks::remove_structure_references(page);
  }

  const PDDoc doc_;
  MergeRecord merge_;
  const bool merge_notes_;
  Vector<Replacement> replacements_;
};

PageRange CheckRun(PDDoc doc, int32_t first, int32_t count) {
  Require(first >= 0 && count >= 1 && count <= PDDocGetNumPages(doc) - first);
  return {first, first + count - 1};
}

}  // namespace
}  // namespace zolf

void PDDocReplacePages(PDDoc doc, int32_t first, PDDoc source, int32_t source_first, int32_t count,
                       KSBool merge_notes, KSProgressMonitor monitor, void* monitor_data,
                       KSCancelProc cancel, void* cancel_data) {
  Guard([&] {
    PDDocRequirePermission(&Checked(doc), kPDPermObjPage, kPDPermOpReplace);
    if (&Checked(source) != doc && WillSaveEncrypted(source)) {
      PDDocRequirePermission(source, kPDPermObjPage, kPDPermOpModify);
    }
    CheckMergeSource(doc, source);
    if (count == kPDAllPages && first >= 0) count = PDDocGetNumPages(doc) - first;
    const PageRange pages = CheckRun(doc, first, count);
    const PageRange source_pages = CheckRun(source, source_first, count);
    CheckTemporarySpace(source, count);
    if (document_hooks::index_fonts_before_insertion(doc, monitor, monitor_data, cancel,
                                                     cancel_data))
      return;

    ProgressOperation progress(monitor, monitor_data, count + kPreparationSteps + 1);
    NoteContentRemoved(doc);
    Broadcast(kPDDocWillReplacePages, doc, pages.first, pages.last, source, source_pages.first,
              source_pages.last);
    KSErrorCode error = Try([&] {
      PageReplacer(doc, first, source, source_pages, merge_notes)
          .Run(progress, {cancel, cancel_data});
    });
    // The merge reports to the same monitor, as an operation of its own. Pages replaced before a
    // failure keep their new appearance, so their subsets are merged all the same.
    const KSProgressMonitor used_monitor = progress.monitor();
    void* const used_data = progress.data();
    const KSErrorCode end_error = Try([&] { progress.End(); });
    if (!error) error = end_error;
    const KSErrorCode merge_error = Try([&] {
      document_hooks::merge_page_font_subsets(doc, first, count, used_monitor, used_data, nullptr,
                                              nullptr);
    });
    if (!error) error = merge_error;

    Broadcast(kPDDocDidReplacePages, doc, pages.first, pages.last, source, source_pages.first,
              source_pages.last, error);
    NotifyDidChangePages(doc, kPDPagesReplaced, pages, error);
    NotifyWordFinders(doc, kPDPagesReplaced, pages, error);
    // A page that cannot hear of its new contents (a listener took it away) is noted, not raised.
    for (int32_t number = pages.first; number <= pages.last; ++number) {
      if (const KSErrorCode missed =
              Try([&] { PDPageNotifyContentsDidChangeEx(SmartPDPage(doc, number), false); })) {
        PDDocLogHandled(doc, missed, __FILE_NAME__, __LINE__);
      }
    }
    Broadcast(kPDDocDidChangeThumbs, doc);
    RaiseIfError(error);
  });
}
