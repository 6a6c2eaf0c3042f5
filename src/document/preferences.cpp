/*
 * Gives clients access to the thread's preferences, by name or through a function for each. A name
 * is tried first among those with special handling, then among the fields that are simply copied,
 * and last among the colour preferences. Most setters only store, but the ones for local fonts and
 * document page boxes also go through the open documents when the value really changes.
 */
#include "document/preferences.h"

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "document/pages/geometry.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace zolf {
namespace {

// The bit of a subtype in Preferences::undrawn_annots; 0 for any other atom.
uint32_t AnnotBit(KSAtom subtype) {
  // The position in this list is the bit number: Text is bit 0, Link bit 1 and TrapNet, the last
  // of 23, bit 22. The mask has 32 bits, so the list may not grow beyond 32 entries.
  static constexpr KSAtom kSubtypes[] = {
      atoms::Text,     atoms::Link,           atoms::FreeText, atoms::Line,      atoms::Square,
      atoms::Circle,   atoms::Polygon,        atoms::PolyLine, atoms::Highlight, atoms::Underline,
      atoms::Squiggly, atoms::StrikeOut,      atoms::Stamp,    atoms::Caret,     atoms::Ink,
      atoms::Popup,    atoms::FileAttachment, atoms::Sound,    atoms::Movie,     atoms::Widget,
      atoms::Screen,   atoms::PrinterMark,    atoms::TrapNet};
  const auto* found = std::find(std::begin(kSubtypes), std::end(kSubtypes), subtype);
  return found == std::end(kSubtypes) ? 0 : 1u << (found - kSubtypes);
}

// Calls `visit` with the field of a preference that is just stored; false if there is none.
template <typename Visit>
bool VisitPlainPreference(KSAtom name, Visit visit) {
  // The fields differ in type, so `visit` must be generic. One switch then serves both reading and
  // writing, and a name added here works in both directions.
  Preferences& prefs = Prefs();
  switch (name) {
    case atoms::DDR:
      // The comma discards what `visit` gives and reports that the name was found.
      return visit(prefs.ddr), true;
    case atoms::MeshResolution:
      return visit(prefs.mesh_resolution), true;
    case atoms::RasterResolution:
      return visit(prefs.raster_resolution), true;
    case atoms::Disable1BitResamplingType3Font:
      return visit(prefs.disable_type3_resampling), true;
    case atoms::FontSubstitutionProc:
      return visit(prefs.font_substitution_proc), true;
    case atoms::FontRasterWarningInfo:
      return visit(prefs.font_raster_warnings), true;
    case atoms::FontWarningInfo:
      return visit(prefs.font_warnings), true;
    default:
      return false;
  }
}

// The type behind `value` depends on the name, and the caller must provide room for it: 32 bits
// for MeshResolution, for example, but a whole PDFontWarningInfo for FontWarningInfo.
bool GetNamedPreference(KSAtom name, void* value) {
  switch (name) {
    case atoms::DDR_gamma:
    case atoms::DDR_colorFilter:
      *static_cast<uint32_t*>(value) = 0;
      return true;
    case atoms::DontDrawTextAnnots:
      *static_cast<uint32_t*>(value) = PDPrefGetDontDrawAnnot(atoms::Text);
      return true;
    default:
      return VisitPlainPreference(name,
                                  [&](auto& field) { std::memcpy(value, &field, sizeof field); });
  }
}

bool SetNamedPreference(KSAtom name, const void* value) {
  switch (name) {
    case atoms::DDR_gamma:
    case atoms::DDR_colorFilter:
      // Accepted without being stored, which is why reading these two names gives 0.
      return true;
    case atoms::DontDrawTextAnnots:
      PDPrefSetDontDrawAnnot(atoms::Text, *static_cast<const KSBool*>(value));
      return true;
    default:
      return VisitPlainPreference(name,
                                  [&](auto& field) { std::memcpy(&field, value, sizeof field); });
  }
}

KSBool AnnouncePageAreas(PDDoc doc, void*) {
  // Documents whose area and clip are both CropBox are not announced. With only the clip
  // different, the listeners get kViewClipChanged for all pages, from 0 to the last.
  const int32_t areas = (doc->view_area != atoms::CropBox ? kViewAreaChanged : 0) |
                        (doc->view_clip != atoms::CropBox ? kViewClipChanged : 0);
  if (areas != 0) Broadcast(kPDDocDidChangePageAreas, doc, areas, 0, PDDocGetNumPages(doc) - 1);
  // True lets the enumeration go on to the next document.
  return true;
}

KSBool ReexamineFonts(PDDoc doc, void*) {
  document_hooks::local_fonts_did_change(doc);
  return true;
}

}  // namespace

void PDPrefSetUseDocPageBoxes(KSBool use) {
  // The exchange stores the new value before any document is visited, so listeners that read the
  // preference already see it. Setting the same value again announces nothing.
  if (std::exchange(Prefs().use_doc_page_boxes, use) != use) PDEnumDocs(AnnouncePageAreas, nullptr);
}

}  // namespace zolf

KSBool PDPrefGet(KSAtom name, void* value) {
  return Guard([&] {
    // The colour preferences are asked only if the name is not known here. A null `value` gives
    // false before either is called.
    return value && (GetNamedPreference(name, value) || GetColorPreference(name, value));
  });
}

KSBool PDPrefSet(KSAtom name, const void* value) {
  return Guard([&] {
    return value && (SetNamedPreference(name, value) || SetColorPreference(name, value));
  });
}

int16_t PDPrefGetGreekLevel(void) {
  return Guard([] { return Prefs().greek_level; });
}

void PDPrefSetGreekLevel(int16_t level) {
  Guard([&] { Prefs().greek_level = level; });
}

int16_t PDPrefGetPassMCMetadata(void) {
  return Guard([] { return static_cast<int16_t>(Prefs().pass_marked_content_metadata); });
}

void PDPrefSetPassMCMetadata(int16_t pass) {
  Guard([&] { Prefs().pass_marked_content_metadata = pass; });
}

int16_t PDPrefGetAntialiasLevel(void) {
  return Guard([] { return Prefs().antialias_level; });
}

void PDPrefSetAntialiasLevel(int16_t level) {
  Guard([&] { Prefs().antialias_level = level; });
}

float PDPrefGetAnnotZoomFactor(void) {
  return Guard([] { return Prefs().annot_zoom_factor; });
}

void PDPrefSetAnnotZoomFactor(float factor) {
  Guard([&] { Prefs().annot_zoom_factor = factor; });
}

KSBool PDPrefGetDontDrawAnnot(KSAtom subtype) {
  // A subtype without a bit gives 0 and so reads as drawn.
  return Guard([&] { return (Prefs().undrawn_annots & AnnotBit(subtype)) != 0; });
}

void PDPrefSetDontDrawAnnot(KSAtom subtype, KSBool dont_draw) {
  Guard([&] {
    uint32_t& mask = Prefs().undrawn_annots;
    // For such a subtype AnnotBit is 0, and both branches leave the mask as it was.
    mask = dont_draw ? mask | AnnotBit(subtype) : mask & ~AnnotBit(subtype);
  });
}

void PDPrefSetUseLocalFonts(KSBool use) {
  Guard([&] {
    // As the documents look at their fonts again only after the new value is stored, they work
    // with the new setting.
    if (std::exchange(Prefs().use_local_fonts, use) != use) PDEnumDocs(ReexamineFonts, nullptr);
  });
}
