// The "ZolfLibrary" table.

#include "document/preferences.h"
#include "document/reference_base.h"
#include "print/entries.h"
#include "render/page/memory_drawing.h"
#include "runtime/notifications.h"
#include "startup/tables/built_in_table.h"
#include "zolf/atom.h"
#include "zolf/cos_doc.h"
#include "zolf/draw.h"
#include "zolf/file_sys.h"
#include "zolf/font.h"
#include "zolf/init.h"
#include "zolf/layer_context.h"
#include "zolf/memory.h"
#include "zolf/notifications.h"
#include "zolf/page.h"
#include "zolf/preferences.h"
#include "zolf/print.h"

namespace zolf::startup {

TableEntries LibraryEntries() {
  static const TableEntry entries[] = {
      Direct(1, KVExtensionMgrRegisterNotification),
      Direct(2, KVExtensionMgrUnregisterNotification),
      Direct(3, KSPurgeMemory),
      Direct(4, KSAtomGetCount),
      Direct(5, KSFileSysSetDefaultTempPath),
      Direct(6, KSFileSysGetDefaultTempPath),
      Direct(7, PDDocPrintPages),
      Direct(8, DoNothing),
      Direct(9, PDPageDrawContentsPlacedToWindow),
      Direct(10, ReturnOne),
      Direct(11, PDFontDownloadContextCreate),
      Direct(12, DoNothing),
      Direct(13, PDPageGetSize),
      Direct(14, PDFontWasExtracted),
      Direct(15, PDFontWasFauxed),
      Direct(16, PDPrefSetGreekLevel),
      Direct(17, PDPrefSetAntialiasLevel),
      Direct(18, PDPrefGetGreekLevel),
      Direct(19, PDPrefGetAntialiasLevel),
      Direct(20, PDPrefSetBlackPointCompensation),
      Direct(21, PDPrefGetBlackPointCompensation),
      Direct(22, PDPrefSetUseLocalFonts),
      Direct(23, ReturnOne),
      Direct(24, DoNothing),
      Direct(25, DoNothing),
      Direct(26, PDPageDrawContentsToMemory),
      Direct(27, PDPageDrawContentsPlacedWithParams),
      Direct(28, PDPrefSetUseOutputIntents),
      Direct(29, PDPrefGetUseOutputIntents),
      Direct(30, PDPrefSetSuppressICCSpaces),
      Direct(31, PDPrefGetSuppressICCSpaces),
      Direct(32, KVExtensionMgrRegisterNotification),
      Direct(33, KVExtensionMgrUnregisterNotification),
      Direct(34, PDPrefSetWorkingRGB),
      Direct(35, PDPrefSetWorkingCMYK),
      Direct(36, PDPrefSetWorkingGray),
      Direct(37, ZolfGetVersion),
      Direct(38, ZolfTerm),
      Direct(39, ZolfGetInitCount),
      Direct(40, ZolfGetFlags),
      Direct(41, ZolfPrintDoc),
      Internal<print::ZolfPrintDocToFile>(42),
      Internal<PINotifyRegisterMain>(43),
      Direct(44, CosSetExternalFilePermissionProc),
      Direct(45, ZolfLibraryRegisterRNG),
      Direct(46, PDOCRegisterFindOutZoomProc),
      Direct(47, PDOCRegisterFindOutLanguageProc),
      Direct(48, PDOCRegisterFindOutUserProc),
      Direct(49, PDOCRegisterFindOutAutoStatePrefProc),
      Internal<PDPrefSetRefXObjectBase>(50),
      Internal<PDPrefGetRefXObjectBase>(51),
      Internal<SetPreference<&Preferences::render_bit_20>>(52),
      Internal<GetPreference<&Preferences::render_bit_20>>(53),
      Internal<PDPageDrawContentsToMemoryEx>(54),
      Internal<SetPreference<&Preferences::raster_dpi>>(55),
      Internal<GetPreference<&Preferences::raster_dpi>>(56),
  };
  return entries;
}

}  // namespace zolf::startup
