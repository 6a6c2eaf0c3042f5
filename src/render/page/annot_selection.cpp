#include "render/page/annot_selection.h"

#include <algorithm>

#include "document/pages/page_errors.h"
#include "interactive/annotations/annot.h"
#include "interactive/annotations/appearance.h"
#include "interactive/annotations/review.h"
#include "runtime/atoms.h"
#include "zolf/annot_handler.h"
#include "zolf/preferences.h"

namespace zolf {
namespace {

constexpr KSFixed kDefaultLayer = 2 * kKSFixedOne;
constexpr KSFixed kNotDrawn = -1;

KSAtom SubtypeOf(CosDict annot) { return annot.FindName(atoms::Subtype).value_or(KSAtomNull); }

bool ShowsAllFaces(const DrawOptions& options) {
  return options.Has(kPDDrawAnnots) && !options.Has(kPDDrawFormFieldsOnly);
}

Vector<CosDict> ValidAnnots(PDPage page) {
  Vector<CosDict> annots;
  for (int32_t i = 0, count = PDPageGetNumAnnots(page); i < count; ++i) {
    const PDAnnot annot = PDPageGetAnnot(page, i);
    if (PDAnnotIsValid(annot)) annots.push_back(annot);
  }
  return annots;
}

// These count as part of the page, and show even where comments do not. A 3D view counts for the
// annotation pass only once it was made, and a watermark calls for the pass even when only form
// fields are drawn, so that a print announces it.
bool IsPageFurniture(CosDict annot, const DrawOptions& options, bool counting = false) {
  const KSAtom subtype = SubtypeOf(annot);
  if (subtype == atoms::Widget || PDAnnotIsTypewriter(annot, false, subtype) ||
      PDAnnotIsScreen(annot, false, subtype)) {
    return true;
  }
  if (options.Has(kPDDrawStampAnnotsOnly)) {
    if (PDAnnotIs3DOrRichMedia(annot)) return !counting || has_3d_view_hook(annot);
    return subtype == atoms::Stamp || subtype == atoms::Watermark;
  }
  return subtype == atoms::Watermark && (counting || !options.Has(kPDDrawFormFieldsOnly));
}

// The switch that printer's annotations are drawn under. A PostScript print job gives printer
// marks a switch of their own.
PDPageDrawFlags PrinterAnnotSwitch(CosDict annot, const DrawOptions& options) {
  const bool own = SubtypeOf(annot) == atoms::PrinterMark && options.by_print_job;
  return own ? kPDDrawPrinterMarkAnnots : kPDDrawTrapAnnots;
}

bool IsWanted(CosDict annot, const DrawOptions& options) {
  if (PDAnnotIsPrinterMarkOrTrapNet(annot, false, KSAtomNull)) {
    return options.Has(PrinterAnnotSwitch(annot, options));
  }
  return ShowsAllFaces(options) || IsPageFurniture(annot, options);
}

CosStream ScreenAppearance(CosDict annot, uint16_t kind) {
  const KSAtom subtype = SubtypeOf(annot);
  if ((PDAnnotGetFlags(annot) & kPDAnnotNoView) || PDPrefGetDontDrawAnnot(subtype) ||
      (subtype == atoms::Sound && PDPrefGetDontDrawAnnot(atoms::Text))) {
    return {};
  }
  return PDAnnotIs3DOrRichMedia(annot) ? FindHandlerAppearance(annot, kind)
                                       : FindAppearance(annot, atoms::N);
}

CosStream PrintAppearance(CosDict annot, uint16_t kind) {
  const bool prints = (PDAnnotGetFlags(annot) & kPDAnnotPrint) || SubtypeOf(annot) == atoms::Popup;
  if (!prints || !PDAnnotHandlerAllowsDraw(annot)) return {};
  if (PDAnnotIs3DOrRichMedia(annot) && prints_3d_live_view_hook(annot)) return {};
  return FindHandlerAppearance(annot, kind);
}

// A viewer shows a reply in the thread of the comment that it answers.
bool IsReply(PDPage page, CosDict annot) {
  const CosDict comment = PDAnnotGetMarkupAnnot(annot);
  if (!comment.Has(atoms::IRT) || comment.HasName(atoms::RT, atoms::Group)) return false;
  bool has_parent = false;
  TryPageRead([&] { has_parent = PDAnnotIsValid(PDPageGetAnnotInReplyTo(page, comment)); });
  return has_parent;
}

KSFixed PDAnnotDrawOrderKey(PDPage page, CosDict annot) {
  KSFixed layer = IsReply(page, annot) ? kNotDrawn : kDefaultLayer;
  PDAnnotHandler* handler = PDGetAnnotHandlerByName(SubtypeOf(annot));
  if (!handler || !handler->GetAnnotInfo) return layer;
  if (PDAnnotInfoRec* info = handler->GetAnnotInfo(handler, annot, page)) {
    if (info->size > offsetof(PDAnnotInfoRec, layer)) layer = info->layer;
    if (handler->DeleteAnnotInfo) handler->DeleteAnnotInfo(handler, info);
  }
  return layer;
}

}  // namespace

bool NeedsAnnotPass(PDPage page, const DrawOptions& options) {
  const bool virtual_watermarks = has_virtual_watermarks_hook(PDPageGetDoc(page));
  if (ShowsAllFaces(options) || options.Has(kPDDrawTrapAnnots) ||
      (options.by_print_job && options.Has(kPDDrawPrinterMarkAnnots))) {
    return PDPageGetNumAnnots(page) > 0 || virtual_watermarks;
  }
  if (!options.IsPrinting() && !options.Has(kPDDrawStampAnnotsOnly)) return false;
  return virtual_watermarks || std::ranges::any_of(ValidAnnots(page), [&](CosDict annot) {
           return IsPageFurniture(annot, options, true);
         });
}

Vector<CosDict> PDPageCollectAnnotsToDraw(PDPage page, bool printing) {
  using Entry = std::pair<KSFixed, CosDict>;
  Vector<Entry> entries;
  for (const CosDict annot : ValidAnnots(page)) {
    const KSFixed layer = PDAnnotDrawOrderKey(page, annot);
    if (layer < 0) continue;
    // A popup goes with its parent: not drawn when the parent is hidden or drawn with its thread.
    if (IsAttachedPopup(annot)) {
      const auto parent = PDAnnotGetMarkupAnnot(annot);
      if (PDAnnotDrawOrderKey(page, parent) < 0 || (PDAnnotGetFlags(parent) & kPDAnnotHidden))
        continue;
    }
    entries.emplace_back(layer, annot);
  }
  for (const CosDict annot : virtual_watermarks_hook(page, printing))
    entries.emplace_back(0, annot);
  std::ranges::stable_sort(entries, {}, &Entry::first);
  Vector<CosDict> annots;
  for (const Entry& entry : entries) annots.push_back(entry.second);
  return annots;
}

Vector<CosDict> PDPageListAllAnnots(PDPage page) { return ValidAnnots(page); }

CosStream AppearanceToDraw(CosDict annot, const DrawOptions& options, PDOCContext layers) {
  if (!IsWanted(annot, options) || (PDAnnotGetFlags(annot) & kPDAnnotHidden) ||
      !PDAnnotIsCurrentlyVisible(annot, layers) || hidden_3d_comment_hook(annot)) {
    return {};
  }
  const uint16_t kind =
      options.Has(kPDDrawFormFieldsOnly) ? kAppearanceFormFieldsOnly : kAppearanceNormal;
  return options.IsPrinting() ? PrintAppearance(annot, kind) : ScreenAppearance(annot, kind);
}

JobNotices JobNoticesFor(CosDict annot, const DrawOptions& options, PDOCContext layers) {
  // What the job's layers hide it passes over without a word.
  if (!PDAnnotIsCurrentlyVisible(annot, layers)) return JobNotices::kNone;
  const KSAtom subtype = SubtypeOf(annot);
  const bool form_fields_only = options.Has(kPDDrawFormFieldsOnly);
  const auto has_face = [&] {
    return bool(FindHandlerAppearance(
        annot, form_fields_only ? kAppearanceFormFieldsOnly : kAppearanceNormal));
  };
  // A face prints only when the annotation's flags and its handler let it print.
  const auto prints = [&] {
    const uint32_t flags = PDAnnotGetFlags(annot);
    return (flags & kPDAnnotPrint) && !(flags & kPDAnnotHidden) && PDAnnotHandlerAllowsDraw(annot);
  };
  // 3D and RichMedia print by their face only when the job draws every face or the stamps;
  // otherwise their live view stands in, which the job does not announce.
  if (PDAnnotIs3DOrRichMedia(annot)) {
    const bool shown = ShowsAllFaces(options) || options.Has(kPDDrawStampAnnotsOnly);
    return shown && prints() && has_face() ? JobNotices::kFace : JobNotices::kNone;
  }
  // A trap network is announced only when the job asks for traps, and then it prints its face.
  if (subtype == atoms::TrapNet) {
    return options.Has(kPDDrawTrapAnnots) && prints() && has_face() ? JobNotices::kFace
                                                                    : JobNotices::kNone;
  }
  // Any other kind, and one of the kinds below that has no face, follows the general rules: it
  // is announced, and then reported as printed or not.
  const bool face_kind = PDAnnotIsTypewriter(annot, false, subtype) ||
                         PDAnnotIsScreen(annot, false, subtype) || subtype == atoms::PrinterMark ||
                         subtype == atoms::Watermark;
  if (!face_kind || !has_face()) return JobNotices::kGeneral;
  // The kinds that print whenever they have a face, except a printer's mark that the job does not
  // ask for and a watermark when only form fields are drawn. One whose flags say not to print it
  // follows the general rules, which report it as not printed.
  if (subtype == atoms::PrinterMark && !options.Has(kPDDrawPrinterMarkAnnots)) {
    return JobNotices::kNone;
  }
  if (subtype == atoms::Watermark && form_fields_only) return JobNotices::kNone;
  return prints() ? JobNotices::kFace : JobNotices::kGeneral;
}

bool ShowsLiveView(CosDict annot, const DrawOptions& options, PDOCContext layers) {
  // A damaged entry of the page's Annots is no annotation, and it stops no drawing.
  const KSAtom subtype = SubtypeOf(annot);
  if ((subtype != atoms::_3D && subtype != atoms::RichMedia) ||
      !(ShowsAllFaces(options) || options.Has(kPDDrawStampAnnotsOnly))) {
    return false;
  }
  // A hidden annotation shows nothing, and neither does one that is not to be shown or printed.
  const uint32_t flags = PDAnnotGetFlags(annot);
  const uint32_t excluded = kPDAnnotHidden | (options.IsPrinting() ? 0 : kPDAnnotNoView);
  if ((flags & excluded) || (options.IsPrinting() && !(flags & kPDAnnotPrint))) return false;
  return PDAnnotIsCurrentlyVisible(annot, layers) && !hidden_3d_comment_hook(annot);
}

bool PDAnnotHandlerAllowsDraw(CosDict annot) {
  const KSAtom subtype = SubtypeOf(annot);
  if (subtype == KSAtomNull) return false;
  PDAnnotHandler* handler = PDGetAnnotHandlerByName(subtype);
  return !handler || !handler->CanDraw || handler->CanDraw(handler, annot);
}

}  // namespace zolf
