// The "ZolfPriv" table.

#include <cstring>

#include "color_conversion/conversion_entries.h"
#include "content/edits/line_widths.h"
#include "cos/objects/document_access.h"
#include "document/claims.h"
#include "document/document.h"
#include "document/preferences.h"
#include "fonts/font.h"
#include "fonts/metrics.h"
#include "fonts/translation.h"
#include "metadata/xmp_interface.h"
#include "print/flattener_document.h"
#include "print/page_transparency.h"
#include "render/page/blending_space.h"
#include "render/page/bounding_boxes.h"
#include "render/page/object_drawing.h"
#include "render/resources/resource_cache.h"
#include "runtime/notifications.h"
#include "runtime/thread.h"
#include "startup/tables/built_in_table.h"
#include "structure/parent_tree.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/draw.h"
#include "zolf/font.h"
#include "zolf/init.h"
#include "zolf/page.h"
#include "zolf/preferences.h"
#include "zolf/thumbnail.h"
#include "zolf/url.h"

namespace zolf::startup {
namespace {

// Empties a caller's record of 12 bytes, which the library does not fill in.
int32_t ZolfPrivClearRecord(void*, void* record) {
  if (record) std::memset(record, 0, 12);
  return 0;
}

// Drops every resource that the cache holds for the document, so that the next drawing reads
// them again.
void PurgeDocumentResources(PDDoc doc) { ResCachePurgeDoc(&Checked(doc)); }

// The Lang of a font's descriptor, for a font of its document's table.
KSAtom FontLanguage(PDFont font) {
  PDFontValidate(font);
  return PDFontGetLang(font);
}

}  // namespace

TableEntries LibraryPrivateEntries() {
  static const TableEntry entries[] = {
      Direct(1, PDDocEnumURL),
      Direct(2, PDDocIsSigned),
      Direct(3, PDDocRemoveAllSignatures),
      Direct(4, PDPageHasThumb),
      Direct(5, PDPageSetThumb),
      Direct(6, PDPageAcquireThumb),
      Direct(7, PDThumbRelease),
      Direct(8, PDThumbGetImageData),
      Direct(9, PDThumbGetIndexedColorSpace),
      Direct(11, PDPageSetCosGroup),
      Direct(12, PDFreeMemory),
      Direct(13, PDPageDrawContentsPlaced),
      Direct(14, PDFontGetRealizedFlags),
      Direct(15, PDPrefGet),
      Direct(16, PDPrefSet),
      Direct(17, PDDocSync),
      Direct(18, PDPageDrawContentsPlacedEx),
      Direct(19, CosStreamSetData),
      Internal<PDPageGetBBoxWithAnnots>(20),
      Direct(21, PDClearCaches),
      Direct(22, ZolfTermFriends),
      Direct(23, PDDocCreateWithParams),
      Internal<KSGetThreadSerialNumber>(24),
      Internal<ZolfPrivClearRecord>(25),
      Direct(26, DoNothing),
      Internal<PDDocIsCertified>(27),
      Direct(28, PDPrefSetDontDrawAnnot),
      Direct(29, PDPrefGetDontDrawAnnot),
      Direct(30, PDPrefSetAnnotZoomFactor),
      Direct(31, PDPrefGetAnnotZoomFactor),
      Direct(32, PDDocEnumURLRich),
      Direct(33, PDPrefSetWorkingCMYK_KCE),
      Direct(34, PDPrefSetWorkingGray_KCE),
      Direct(35, PDPrefSetWorkingRGB_KCE),
      Direct(36, PDPageDrawContentsForPrinting),
      Direct(37, PDPageGetBlendingColorSpace),
      Internal<KSSetRaiseObserver>(38),
      Direct(39, PDPageDrawContentsGx),
      Internal<print::FlattenerStartup>(40),
      Internal<PDDocAdjustLineWidths>(41),
      Internal<PurgeDocumentResources>(42),  // drops the cached resources of a document
      Direct(43, PDDocEnumURLRichEx),
      Internal<PDDrawCosObjGxWithOC>(44),
      Internal<color_conversion::ConvertPageImages>(45),
      Direct(46, DoNothing),
      Direct(47, ReturnZero),
      Internal<PDDocIsOpen>(48),  // whether a handle is an open document of the thread
      Internal<print::FlattenerShutdown>(49),
      Internal<print::PDDocFlattenTransparency>(50),
      Direct(51, PDPageHasTransparencyWithParams),
      Internal<KSThreadContextCapture>(52),
      Direct(53, KSThreadContextApply),
      Direct(54, KSThreadContextFree),
      Internal<print::PDAnnotStripTransparency>(55),
      Internal<PDPageSetBlendingColorSpace>(56),
      Internal<PDDocTestSigFlags>(57),
      Internal<FontLanguage>(58),  // the Lang of the font's descriptor
      Internal<SetPreference<&Preferences::render_flags>>(59),
      Internal<GetPreference<&Preferences::render_flags>>(60),
      Internal<PDFontXlateToUCSEx>(61),
      Internal<PINotifyRegisterSingle>(62),
      Internal<PINotifyUnregisterSingle>(63),
      Internal<CosDocGetSerial>(64),      // the Cos document's serial number
      Internal<PDSParentTreeAppend>(65),  // a new key of the structure parent tree
      Internal<PDDocGetXAPMetadataLocalizedText>(66),
      Internal<PDDocSetXAPMetadataLocalizedText>(67),
  };
  return entries;
}

}  // namespace zolf::startup
