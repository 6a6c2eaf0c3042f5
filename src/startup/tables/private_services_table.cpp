// The "RaroRudu" table.

#include "cos/objects/document_access.h"
#include "cos/objects/object_services.h"
#include "cos/objects/utilities.h"
#include "cos/objects/version.h"
#include "cos/xml/xml_reader.h"
#include "cos/xml/xml_writer.h"
#include "document/claims.h"
#include "document/open.h"
#include "document/pages/geometry.h"
#include "document/save/save.h"
#include "document/security/next_save.h"
#include "fonts/font.h"
#include "fonts/translation.h"
#include "fonts/width_interface.h"
#include "io/streams/stream_entries.h"
#include "runtime/hash_table.h"
#include "runtime/hft.h"
#include "runtime/notifications.h"
#include "startup/tables/built_in_table.h"
#include "values/encoding/best_encoding.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/ucs_entries.h"
#include "values/time/clock.h"
#include "values/time/pdf_date.h"
#include "zolf/cos.h"
#include "zolf/cos_file.h"
#include "zolf/file.h"
#include "zolf/preferences.h"
#include "zolf/text.h"
#include "zolf/transition.h"

namespace zolf::startup {

TableEntries PrivateServiceEntries() {
  static const TableEntry entries[] = {
      Internal<EncMultiByteToUCS>(3),
      Internal<EncUCSToMultiByte>(4),
      Internal<EncUCSStrstr>(9),
      Internal<EncUCSToUpper>(10),
      Internal<PDFontGetWMode>(16),
      Internal<CosDocSetVersion>(17),
      Direct(22, PDPrefSetGreekLevel),
      Direct(23, PDPrefSetAntialiasLevel),
      Direct(30, PDPrefSetUseLocalFonts),
      Direct(32, PDPrefGetGreekLevel),
      Direct(33, PDPrefGetAntialiasLevel),
      Internal<PDFontAcquireWidths>(44),
      Direct(45, KSScriptToHostEncoding),
      Internal<CosXMLWriteDocument>(51),
      Internal<CosXMLWriteObject>(52),
      Internal<EncBestCharsetForUCS>(59),
      Internal<XML2CosNewReader>(62),
      Internal<XML2CosReadStream>(65),
      Internal<PDPageGetVisibleBox>(87),
      Internal<PDFontRealize>(90),
      Direct(102, CosStreamSetData),
      Internal<PDFontXlateToUCSEx>(106),
      Direct(107, PDPrefGet),
      Direct(108, PDPrefSet),
      Internal<CosDocGetCryptData>(110),
      Internal<CosDocGetVersion>(111),
      Internal<CosObjHashMod>(112),
      Internal<CosObjHashEqual>(113),
      Internal<KSHashTableNew>(114),
      Internal<KSHashTableDestroy>(115),
      Internal<KSHashTableAdd>(116),
      Internal<KSHashTableFind>(117),
      Internal<KSHashTableEnum>(118),
      Internal<KSProcStmNew>(119),
      Direct(131, DoNothing),
      Direct(132, DoNothing),
      Internal<KSGetHFTByNameAndVersionEx>(210),
      Internal<PDDocSaveInternal>(219),
      Direct(220, CosDocSaveToFile),
      Direct(221, CosDocSaveWithParams),
      Direct(261, ReturnOne),
      Direct(265, KSFileGetFlags),
      Internal<PINotifyRegisterMain>(267),
      Internal<CosObjGetFileObjNum>(269),
      Internal<PDDateStringToTimeRec>(316),
      Internal<KSGetLocalTimeRec>(317),
      Internal<PDDocIsCertified>(323),
      Internal<PDCryptApplySecuritySettings>(329),
      Internal<CosDictCountEntries>(374),
      Internal<PDDocFindOpenByFile>(389),
      Internal<PINotifyRegisterSecond>(401),
      Internal<PINotifyUnregisterSecond>(402),
      Direct(407, ReturnZero),
      Direct(426, ReturnZero),
      Internal<KSTimeToLocalTimeRec>(443),
      Direct(487, ReturnZero),
      Direct(488, DoNothing),
      Direct(489, DoNothing),
      Direct(490, PDTransNull),
      Internal<PDDocClaimsPDFX4>(536),
  };
  return entries;
}

}  // namespace zolf::startup
