/*
 * Walks the resources of pages and hands each font found to the caller's procedure, until that
 * answers zero. FontEnumerator extends the general resource walk: it turns font dictionaries into
 * the document's PDFont objects and follows reference forms into pages of other documents. One
 * enumerator serves a whole page range, so its record of visited objects keeps fonts shared by
 * several pages from being reported again. PDDocEnumLoadedFonts does no walk and lists the fonts
 * already in the document's table.
 */
#include "fonts/enumeration.h"

#include "cos/graph/resource_enumerator.h"
#include "document/document.h"
#include "document/hooks.h"
#include "document/pages/page.h"
#include "document/pages/page_tree.h"
#include "document/progress.h"
#include "document/reference_base.h"
#include "fonts/font_table.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

class FontEnumerator final : public CosResourceEnumerator {
 public:
  // `visit` returns whether to go on.
  explicit FontEnumerator(FunctionRef<bool(PDFont)> visit) : visit_(visit) {}

  // Fonts that an earlier page had are not visited again.
  void EnumPageOf(PDDoc doc, CosDict page) {
    // Restored on return, because EnumForm nests this call for another document and the rest of
    // the outer page must again be looked up in its own.
    const ScopedValue current(doc_, doc);
    EnumPage(page);
  }

  void EnumFont(CosValue name, CosDict font) override {
    if (stopped() || IsVisited(font) || !font) return;
    if (!visit_(PDDocGetFontByIndex(doc_, PDFontCreateFromCosObj(doc_, font)))) return Stop();
    // Comes after the visit, so a font is reported before any found inside it, and a stop keeps
    // the walk from going deeper.
    CosResourceEnumerator::EnumFont(name, font);
  }

  void EnumForm(CosDict form) override {
    // The limit holds for the whole enumeration, nested references included, since the list never
    // shrinks. Past it, a reference form is walked like any other form.
    const bool follow = !IsVisited(form) && form.Has(atoms::Ref) &&
                        referenced_.size() < limits::kReferencedFontPages;
    const auto target =
        follow ? document_hooks::resolve_reference_xobject(doc_, form, base_) : std::nullopt;
    if (!target) return CosResourceEnumerator::EnumForm(form);
    // This path bypasses the base class's EnumForm, so the form is marked here; meeting it again
    // does not open its page a second time.
    MarkVisited(form);
    // It stays open to the end, so that its objects are still known as visited.
    referenced_.push_back(DocumentPtr(target->doc));
    const SmartPDPage page(target->doc, target->number);
    EnumPageOf(target->doc, PDPageGetCosObj(page));
  }

 private:
  FunctionRef<bool(PDFont)> visit_;
  // Taken once: a procedure that changes the preference does not change this enumeration.
  const ReferenceBase base_ = CurrentReferenceBase();
  PDDoc doc_ = nullptr;
  Vector<DocumentPtr> referenced_;
};

// The fonts among the default resources of the form and of its fields.
CosObjSet FormDefaultFonts(PDDoc doc) {
  const CosDict form = doc->catalog.FindDict(format_names::kFormKey);
  CosObjSet fonts;
  CosObjSet visited;
  // Uses a list of pending nodes instead of recursion, so deeply nested fields cannot exhaust the
  // call stack.
  for (Vector<CosDict> pending = {form}; !pending.empty();) {
    const CosDict node = pending.back();
    pending.pop_back();
    // Skips nodes already seen, which ends a loop among the kids.
    if (!visited.insert(node).second) continue;
    for (const CosEntry entry : node.FindDict(atoms::DR).FindDict(atoms::Font))
      fonts.insert(entry.value);
    for (const CosValue kid : node.FindArray(node == form ? atoms::Fields : atoms::Kids))
      pending.push_back(kid);
  }
  return fonts;
}

}  // namespace

bool PDPageEnumFonts(PDPage page, PDFontEnumProc proc, void* client_data) {
  const auto visit = [&](PDFont font) { return proc(font, nullptr, client_data) != 0; };
  FontEnumerator enumerator(visit);
  enumerator.EnumPageOf(PDPageGetDoc(page), PDPageGetCosObj(page));
  // False also when the procedure answers zero at the very last font.
  return !enumerator.stopped();
}

}  // namespace zolf

using namespace zolf;

void PDDocEnumFonts(PDDoc doc, int32_t first_page, int32_t last_page, PDFontEnumProc proc,
                    void* client_data, KSProgressMonitor monitor, void* monitor_data) {
  return Guard([&] {
    PDDocCheckValid(doc);
    Require(proc);
    const auto [first, last] = PDDocCheckPageRange(doc, first_page, last_page);
    // Collected once, before the first call of the procedure, so the form flag reflects the form
    // as it was then.
    const CosObjSet form_fonts = FormDefaultFonts(doc);
    const auto visit = [&](PDFont font) {
      PDFontEnumInfo info = {0, form_fonts.contains(font->dict)};
      return proc(font, &info, client_data) != 0;
    };
    FontEnumerator enumerator(visit);
    // A single page runs without the monitor; pages 3 to 5 count as three steps.
    ProgressOperation progress(last > first ? monitor : nullptr, monitor_data, last - first + 1);
    for (int32_t number = first; number <= last && !enumerator.stopped(); ++number) {
      progress.Advance();
      const SmartPDPage page(doc, number);
      enumerator.EnumPageOf(doc, PDPageGetCosObj(page));
    }
    progress.End();
  });
}

void PDDocEnumLoadedFonts(PDDoc doc, PDFontEnumProc proc, void* client_data) {
  return Guard([&] {
    PDDocCheckValid(doc);
    Require(proc);
    // The procedure may load more fonts.
    const auto& fonts = PDDocGetFontResources(doc).fonts;
    for (size_t i = 0; i < fonts.size(); ++i) {
      // A CID font is passed over without ending the loop; only the procedure's zero does that.
      if (!fonts[i]->IsCIDFont() && !proc(fonts[i].get(), nullptr, client_data)) break;
    }
  });
}
