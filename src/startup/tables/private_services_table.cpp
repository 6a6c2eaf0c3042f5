// The "RaroRudu" table.

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "attachments/file_system/containing.h"
#include "attachments/file_system/items.h"
#include "attachments/file_system/record.h"
#include "attachments/navigators.h"
#include "cmap/converter.h"
#include "codecs/filter_entries.h"
#include "codecs/jbig2/entries.h"
#include "content/edits/merge_forms.h"
#include "content/fonts/sys_font_properties.h"
#include "content/marked/strip_marked.h"
#include "content/marked/struct_elems_at_points.h"
#include "cos/graph/copy.h"
#include "cos/objects/document_access.h"
#include "cos/objects/globals.h"
#include "cos/objects/object_services.h"
#include "cos/objects/utilities.h"
#include "cos/objects/version.h"
#include "cos/reading/document_file.h"
#include "cos/reading/file_header.h"
#include "cos/streams/stream_access.h"
#include "cos/writing/save.h"
#include "cos/xml/xml_engine.h"
#include "cos/xml/xml_reader.h"
#include "cos/xml/xml_writer.h"
#include "document/catalog.h"
#include "document/claims.h"
#include "document/color_preferences.h"
#include "document/document.h"
#include "document/flags.h"
#include "document/open.h"
#include "document/output_intent.h"
#include "document/pages/contents.h"
#include "document/pages/detectors.h"
#include "document/pages/geometry.h"
#include "document/pages/matrices.h"
#include "document/pages/page.h"
#include "document/pages/page_edit.h"
#include "document/preferences.h"
#include "document/reference_map.h"
#include "document/save/save.h"
#include "document/security/crypt_filters.h"
#include "document/security/handlers.h"
#include "document/security/next_save.h"
#include "document/security/perm_handlers.h"
#include "document/security/permissions.h"
#include "document/trees/walker.h"
#include "document/trust/decisions.h"
#include "document/trust/features.h"
#include "document/trust/safe_loader.h"
#include "fonts/font.h"
#include "fonts/font_program.h"
#include "fonts/metrics.h"
#include "fonts/server/queries.h"
#include "fonts/translation.h"
#include "fonts/width_interface.h"
#include "geospatial/page_control.h"
#include "interactive/annotations/annot.h"
#include "interactive/annotations/properties.h"
#include "interactive/annotations/review.h"
#include "interactive/rich_text/runs.h"
#include "io/files/file_entries.h"
#include "io/streams/file_streams.h"
#include "io/streams/memory_streams.h"
#include "io/streams/stream_entries.h"
#include "layers/config.h"
#include "layers/visibility.h"
#include "linearization/planning/linearize.h"
#include "marking/additions.h"
#include "marking/hidden/page_object.h"
#include "marking/hidden/xfa_forms.h"
#include "marking/page_ranges.h"
#include "marking/redaction/apply.h"
#include "marking/virtual_watermarks.h"
#include "metadata/xmp_interface.h"
#include "print/windows/print_to_dc.h"
#include "render/interpreter/rendering_thread.h"
#include "render/objects/walks.h"
#include "render/page/content_drawing.h"
#include "render/page/custom_content.h"
#include "render/page/drawn_layer.h"
#include "render/page/inks.h"
#include "render/page/memory_drawing.h"
#include "render/page/page_drawing.h"
#include "render/page/port_drawing.h"
#include "render/resources/holding.h"
#include "render/resources/resource_cache.h"
#include "runtime/hash_table.h"
#include "runtime/hft.h"
#include "runtime/notifications.h"
#include "runtime/purge.h"
#include "startup/tables/built_in_table.h"
#include "startup/tables/checked_entry.h"
#include "structure/maps.h"
#include "structure/page_structure.h"
#include "structure/parent_tree.h"
#include "structure/per_page_cache.h"
#include "structure/point_set.h"
#include "values/cabinet/cab_ptr.h"
#include "values/encoding/best_encoding.h"
#include "values/encoding/char_class.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/ucs_entries.h"
#include "values/text/text_entries.h"
#include "values/time/clock.h"
#include "values/time/pdf_date.h"
#include "words/alt_text/alt_text_map.h"
#include "words/find/find_word.h"
#include "words/find/handlers.h"
#include "words/find/hits.h"
#include "words/find/items.h"
#include "words/find/session.h"
#include "words/finder.h"
#include "words/selection/hit_test.h"
#include "words/selection/selection.h"
#include "words/supplied_text.h"
#include "words/text_run_hook.h"
#include "words/word.h"
#include "zip/navigator.h"
#include "zolf/content_fonts.h"

#include "zolf/attachments.h"
#include "zolf/cos.h"
#include "zolf/cos_file.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/page_objects.h"
#include "zolf/preferences.h"
#include "zolf/redaction.h"
#include "zolf/stream.h"
#include "zolf/sys_font.h"
#include "zolf/text.h"
#include "zolf/text_select.h"
#include "zolf/transition.h"

namespace zolf::startup {
namespace {

template <size_t kIndex>
uint16_t PageAttribute(PDPage page) {
  return PDPageGetAttribute(page, kIndex);
}

// The font functions that trust their font are entered as the exports are: a font that is not in
// its document's table raises kErrBadParameter.
template <auto Function>
struct OnValidFont;
template <class Result, class... Rest, Result (*Function)(PDFont, Rest...)>
struct OnValidFont<Function> {
  static Result Call(PDFont font, Rest... rest) {
    PDFontValidate(font);
    return Function(font, rest...);
  }
};

template <auto Function>
TableEntry FontEntry(int32_t selector) {
  return Internal<OnValidFont<Function>::Call>(selector);
}

// No font has the Roman script; any other must be in its document's table.
KSScript ScriptOfFont(PDFont font) {
  if (font) PDFontValidate(font);
  return PDFontGetScript(font);
}

}  // namespace

// Where the interface gives a selector only as a procedure of some area, the entry's comment says
// which procedure of that area it holds.
TableEntries PrivateServiceEntries() {
  static const TableEntry entries[] = {
      Internal<CosObjMustBeSaved>(1),
      Internal<CosObjRevertToFile>(2),
      Internal<EncMultiByteToUCS>(3),
      Internal<EncUCSToMultiByte>(4),
      Internal<KSStmGetFile>(6),      // the file that a file stream reads or writes
      Internal<KSCharVecStmOpen>(7),  // a stream over a caller's buffer
      Direct(8, PDSysFontGetScript),
      Internal<EncUCSStrstr>(9),
      Internal<EncUCSToUpper>(10),
      Internal<EncUCSStrToUpper>(11),
      Internal<EncDecomposeBE>(12),
      Internal<KSStmReencodeJPEG>(13),
      Internal<PDSPageStripMarkedContentIDs>(14),
      Internal<PDGetStdFontMetricsAndWidths>(15),
      FontEntry<PDFontGetWMode>(16),
      Internal<CosDocSetVersion>(17),
      FontEntry<PDFontUnrealize>(18),
      Direct(19, DoNothing),
      Internal<PDDocSetRotation>(20),
      Internal<PDDocGetRotation>(21),
      Direct(22, PDPrefSetGreekLevel),
      Direct(23, PDPrefSetAntialiasLevel),
      Internal<SetPreference<&Preferences::show_large_images>>(24),
      Internal<PDPrefSetCalibrationRebuild>(25),
      Internal<SetPreference<&Preferences::client_value_a>>(26),
      Internal<SetPreference<&Preferences::annot_sequence_numbers>>(27),
      Internal<SetPreference<&Preferences::client_value_b>>(28),
      Internal<SetPreference<&Preferences::use_page_labels>>(29),
      Direct(30, PDPrefSetUseLocalFonts),
      Internal<SetPreference<&Preferences::reader_option>>(31),
      Direct(32, PDPrefGetGreekLevel),
      Direct(33, PDPrefGetAntialiasLevel),
      Internal<GetPreference<&Preferences::show_large_images>>(34),
      Internal<GetPreference<&Preferences::calibration_rebuild>>(35),
      Internal<GetPreference<&Preferences::client_value_b>>(36),
      Internal<GetPreference<&Preferences::client_value_a>>(37),
      Internal<GetPreference<&Preferences::annot_sequence_numbers>>(38),
      Internal<GetPreference<&Preferences::use_page_labels>>(39),
      Internal<GetPreference<&Preferences::use_local_fonts>>(40),
      Internal<GetPreference<&Preferences::reader_option>>(41),
      Internal<PDWordFinderGetAlgVersions>(42),
      Internal<PDWordFinderSetAlgVersions>(43),
      Internal<PDFontAcquireWidths>(44),
      Direct(45, KSScriptToHostEncoding),
      Internal<CosXMLWriterGetDepth>(46),
      Internal<CosXMLWriterGetKey>(47),
      Internal<CosXMLWriterGetContainer>(48),
      Internal<CosXMLPrevIndex>(49),
      Internal<CosXMLWriteObject>(50),
      Internal<CosXMLWriteDocument>(51),
      Internal<CosXMLWriterNew>(52),
      Internal<CosXMLWriterDestroy>(53),
      Internal<CosXMLWriterSetStream>(54),
      Internal<CosXMLWriterAddBeginContainerProc>(55),
      Internal<CosXMLWriterAddEndContainerProc>(56),
      Internal<CosXMLWriterAddStreamDataProc>(57),
      Internal<CosXMLWriterAddScalarProc>(58),
      Internal<EncBestCharsetForUCS>(59),
      Internal<CosXMLWriterAddObjectStartProc>(60),
      Internal<CosXMLWriterAddFinishProc>(61),
      Internal<XML2CosNewReader>(62),
      Internal<XML2CosDestroyReader>(63),
      Internal<XML2CosReadFragment>(64),
      Internal<XML2CosReadStream>(65),
      Internal<XML2CosAddElementStartProc>(66),
      Internal<XML2CosAddTextProc>(67),
      Internal<XML2CosAddFragmentStartProc>(68),
      Internal<XML2CosAddDocumentStartProc>(69),
      Internal<XML2CosAddDestroyProc>(70),
      Internal<XML2CosGetElementDepth>(71),
      Internal<CosXMLPrevIndex>(72),
      Internal<XML2CosGetElementName>(73),
      Internal<XML2CosGetContextDepth>(74),
      Internal<CosXMLPrevIndex>(75),
      Internal<XML2CosGetContextValue>(76),
      Internal<XML2CosGetContextObject>(77),
      Internal<XML2CosPushContext>(78),
      Internal<XML2CosPopContext>(79),
      Internal<WXETextFeedDestroy>(80),
      Internal<WXETextFeedCreate>(82),
      Internal<WXETextFeedGetNthCharStyle>(83),
      Internal<EncCodePageSupported>(84),
      Internal<PDPrefSetUseDocPageBoxes>(85),
      Internal<GetPreference<&Preferences::use_doc_page_boxes>>(86),
      Internal<PDPageGetVisibleBox>(87),
      Internal<PDPageGetVisibleBoxFlippedMatrix>(88),
      FontEntry<PDFontRealize>(90),
      FontEntry<PDFontIsRealized>(91),
      FontEntry<PDFontGetStyle>(92),
      Internal<GXFntSvrGetUsedFontName>(93),
      Internal<PDWordGetAttr2>(94),
      Internal<PDWordGetCharEncBytes>(95),
      Direct(96, PDPageEnumContents),
      Internal<PDMergeFormXObjects>(97),
      Internal<KSStmOpenDCTEncode>(98),
      Internal<KSStmOpenJPXEncode>(99),
      Internal<KSStmOpenDCTDecode>(100),
      Internal<KSStmOpenJPXDecode>(101),
      Direct(102, CosStreamSetData),
      Internal<PDDocIsTagged>(103),
      Internal<CosDocCollectObjCount>(104),
      Internal<PDDocSetSignedMark>(105),
      Internal<PDFontXlateToUCSEx>(106),
      Direct(107, PDPrefGet),
      Direct(108, PDPrefSet),
      Internal<EncCharsetToCodePage>(109),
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
      Direct(120, KSStmPrintf),
      Internal<KSStmTell>(121),
      Internal<KSStmSeek>(122),
      Internal<KSStmGetc>(123),
      Internal<KSStmUngetc>(124),
      Direct(125, KSStmFlush),
      Internal<KSStmGetVersion>(126),
      Internal<CosDocSetExactVersion>(127),
      Internal<GetPreference<&Preferences::start_time>>(128),
      Internal<GetPreference<&Preferences::security_option>>(129),
      Direct(131, DoNothing),
      Direct(132, DoNothing),
      Internal<PDCryptHandlerHasSaveProcs>(133),
      Internal<KSStmOpenASCII85Decode>(134),
      Internal<KSStmOpenFlateEncode>(135),
      Internal<KSStmOpenLZWEncode>(136),
      Internal<KSCountStmNew>(137),
      Internal<AssertFalse>(139),
      Direct(140, PDFileAttachmentCopyFString),
      Direct(141, PDFileAttachmentGetMIMEType),
      Internal<attachments::FileAttachmentFixedOutputs>(142),
      Internal<PDPageGetAnnotNumReplies>(143),
      Internal<PDPageGetAnnotReply>(144),
      Internal<PDPageGetAnnotInReplyTo>(145),
      Internal<PDPageGetAnnotReplyIndex>(146),
      Internal<PDPageSetAnnotInReplyTo>(147),
      Internal<PDPageAddAnnotReply>(148),
      Internal<PDPageRemoveAnnotReply>(149),
      Internal<PDPageSetAnnotInReplyToName>(150),
      Internal<KSStmNewClosed>(151),  // a stream that is closed from the start
      Direct(152, PDFileAttachmentNewFromStream),
      Direct(153, PDFileAttachmentIsDataIndirect),
      Direct(154, PDFileAttachmentAuthorizeCryptFilter),
      Direct(155, PDFileAttachmentGetExtension),
      Internal<PDTextSelectFromCharOffsets>(156),
      Internal<PDWordFinderSetProgressProc>(157),
      Internal<PDFindSupportGetHandlers>(158),
      Internal<PDFindSupportGetDefaultItems>(159),
      Internal<PDFindSupportCreateSession>(160),
      Internal<PDFindSupportReleaseSession>(161),
      Internal<PDFindSessionGetItems>(162),
      Internal<PDFindSessionGetItemCount>(163),
      Internal<PDFindSessionAcquireItems>(164),
      Internal<PDFindItemsRelease>(165),
      Internal<PDFindItemsGetPage>(166),
      Internal<PDFindItemsGetWordCount>(167),
      Internal<PDFindItemsGetNthWord>(168),
      Internal<PDFindItemsFindWord>(169),
      Internal<PDFindWordGetLength>(170),
      Internal<PDFindWordGetText>(171),
      Internal<PDFindWordGetFlags>(172),
      Internal<PDFindWordGetOCId>(173),
      Internal<PDFindWordGetValue1>(174),
      Internal<PDFindWordGetValue2>(175),
      Internal<PDFindWordGetObject>(176),
      Internal<PDFindWordGetHandler>(177),
      Internal<PDFindWordGetItem>(178),
      Internal<PDFindWordGetFirstOffset>(179),
      Internal<PDFindWordGetSpan>(180),
      Internal<PDFindHitListNew>(181),
      Internal<PDFindHitListFree>(182),
      Internal<PDFindHitListAdd>(183),
      Internal<PDFindHitListAddWord>(184),
      Internal<PDFindSessionMakeObject>(185),
      Internal<PDFindSessionFreeObject>(186),
      Internal<PDFindSessionGetHandlerVersion>(187),
      Internal<PDFindSessionCheckHandlers>(188),
      Internal<PDFindSupportRegisterHandler>(189),
      Internal<PDFindSessionIsWordVisible>(190),
      Internal<PDFindSessionMakeWordVisible>(191),
      Internal<PDFindSessionIsItemVisible>(192),
      Internal<PDFindSessionGetItemObject>(193),
      Internal<PDRichTextParseStyle>(194),
      Internal<PDRichTextParseStream>(195),
      Internal<PDAnnotGetRichContents>(196),
      Internal<KSStmOpenFlateDecode>(197),
      Internal<EncCMapConverterNew>(198),
      Internal<EncCMapConverterFree>(199),
      Internal<EncCMapConverterFromFont>(200),
      Internal<EncCMapConverterConvert>(201),
      Internal<PDAnnotSetRichContents>(202),
      Internal<PDEFontGetOSFontProperties>(203),
      Internal<PDWordGetStructInfo>(204),
      Internal<PDCryptRegisterHandler>(205),
      Internal<PDDocAddPermHandler>(206),
      Internal<PDDocRemovePermHandler>(207),
      Internal<WXETextFeedAddPDEText>(208),
      Internal<WXETextFeedAddText>(209),
      Internal<KSGetHFTByNameAndVersionEx>(210),
      Internal<PDDocSetSearchIndex>(211),
      Internal<PDDocGetSearchIndexPath>(212),
      Internal<PDPageGetTabOrder>(213),
      Internal<PDPageSetTabOrder>(214),
      Internal<PDTextSelectGetDoc>(215),
      Internal<PDTextSelectGetNext>(216),
      Internal<ReturnMinusOne>(217, kHFTEntryReplaceable),
      Internal<PDDocSaveUnchecked>(218),
      Internal<PDDocSaveInternal>(219),
      Direct(220, CosDocSaveToFile),
      Direct(221, CosDocSaveWithParams),
      Internal<PDEFontGetOSFontPropertiesEx>(222),
      Internal<PDSysFontGetOSFontProperties>(223),
      Internal<PDRichTextParseText>(224),
      Internal<PDRichTextGetPlainText>(225),
      Internal<PDRichTextGetXHTML>(226),
      Internal<KSFileStmRdOpenAndOwn>(227),  // a file stream that closes its file
      Internal<words::WXEGetAltTextAtPoint>(228),
      Internal<WXETextFeedEnumWordsStr>(229),
      Internal<PDFindSessionFindItem>(230),
      Internal<TMRegisterPermHandler>(231),
      Internal<TMDecide>(232),
      Internal<TMAddNamedPermissions>(233),
      Internal<CosObjCopyGuided>(234),
      Internal<KSTextRaiseAsError>(235),
      Internal<PDSPageHasStructure>(236),
      Internal<PDSStructTreeRemovePages>(237),
      Internal<PDPurgeCachedResource>(238),
      Internal<TMUnregisterPermHandler>(239),
      Internal<PDTextSelectGetAlgVersion>(240),
      Internal<KSFileSetCacheLimit>(241),  // the request limit of a file's cache
      Internal<TMSetTableFillProc>(242),
      Internal<PDTextSelectSetFollowChain>(243),
      Internal<PDTextSelectFindPage>(244),
      Internal<PDSElementRemoveKidStmMC>(245),
      Direct(246, KSFileSysIsSamePath),   // whether two paths name one file
      Internal<CosObjGetContainer>(247),  // the object that holds a direct object
      Internal<PDSysFontGetDisplayNameAtom>(248),
      Internal<TMQueryPermHandlers>(249),
      Internal<PDFindSessionReleasePrefetch>(250),
      Internal<PDFindSessionPrefetch>(251),
      Internal<PDFindSessionAcquireItemsOf>(252),
      Internal<PDDocGrantPermission>(253),
      Internal<PDDocDenyPermission>(254),
      FontEntry<PDFontGetDescendantCount>(255),
      Internal<PDWordSetAttr>(256),
      Internal<CosObjGetIndirectContainer>(257),  // the indirect object that holds it
      Internal<CosDocGetIndirectByNumber>(258),   // the live indirect object of a number
      Internal<CosObjGetObjNum>(259),             // an indirect object's number
      Internal<PDDocAcquirePageStrict>(260),
      Direct(261, ReturnOne),
      Internal<PDDocValidatePermHandlers>(262),
      Internal<PDDocSetPermHandlerReady>(263),
      Internal<KSGetMemoryFigure>(264),  // the memory that caches are sized from
      Direct(265, KSFileGetFlags),
      Internal<print::PDPrintPageRangeToDC>(266),
      Internal<PINotifyRegisterMain>(267),
      Internal<PDTextSelectMerge>(268),
      Internal<CosObjGetFileObjNum>(269),
      Internal<CosDocGetObjByIDInTable>(270),
      Direct(271, CosObjGetGeneration),
      Direct(272, PDDocFindFileAttachment),
      Internal<PDPageDrawContentsToMemoryWithParams>(273),
      Internal<PDPageGetAnnotName>(274),
      Internal<PDPageSetAnnotName>(275),
      Internal<PDPageIsAnnotNameUsed>(276),
      Internal<PDPageGetAnnotByName>(277),
      Internal<PDPageGetAnnotThreadPosition>(278),
      Internal<PDPageEnumAnnotStructElems>(279),
      Internal<ScriptOfFont>(280),
      Internal<PDPerPageCacheAdd>(281),
      Internal<PDPerPageCacheNew>(282),
      Internal<PDPerPageCacheLookup>(283),
      Internal<PDPerPageCacheDestroy>(284),
      Internal<PDPointDataSetNew>(285),
      Internal<PDPointDataSetFindNearest>(286),
      Internal<PDPointDataSetDestroy>(287),
      FontEntry<PDFontCheckEmbedded>(288),       // whether the font's program is embedded
      FontEntry<PDFontGetDescriptorFlags>(289),  // the descriptor's Flags
      Direct(290, PDDocOpenFromKSFileEx),
      FontEntry<PDFontGetEncodingAtom>(291),  // the name of the font's Encoding
      Internal<PDDocResetPermAnswers>(292),
      FontEntry<PDFontCanMakeEmbeddedInstance>(293),  // whether an instance can be embedded
      Internal<CosDocPermanentIDChanged>(294),        // whether the permanent ID changed
      Internal<PDSysFontGetMenuName>(295),
      Internal<PDCDAddWatermarkFromTextGetForm>(296),
      Internal<CosObjIsChanged>(297),
      Internal<PDPageGetAnnotThreadRoot>(298),
      Internal<PDAnnotGetMarkupAnnot>(299),
      Internal<CosDocGetStorageUsed>(300),    // bytes of object bodies held
      Internal<CosDocCompareVersion20>(301),  // the version against 2.0
      Internal<PDSysFontGetStyleCode>(302),
      Internal<PDAnnotIsGroupMember>(303),
      Internal<PDAnnotIsGroupMaster>(304),
      Internal<PDAnnotIsInGroup>(305),
      Internal<PDAnnotGetGroupMaster>(306),
      Internal<PDAnnotGetNextGroupMember>(307),
      Internal<PDAnnotGetGroupSize>(308),
      Internal<PDAnnotAddToGroup>(309),
      Internal<PDAnnotRemoveFromGroup>(310),
      Internal<PDAnnotSetGroupMaster>(311),
      Internal<PDAnnotsGetCommonGroupMaster>(312),
      Internal<CosDocGetTrailerChecksum>(313),  // the trailer checksum mark
      Internal<PDDocSetClientFlag>(314),
      Internal<PDDocGetClientFlag>(315),
      Internal<PDDateStringToTimeRec>(316),
      Internal<KSGetLocalTimeRec>(317),
      Internal<CosDocCollectModifications>(318),
      Internal<PDDocGrantPermissionNoUB>(319),
      Internal<PDDocDenyPermissionNoUB>(320),
      Internal<PDDocAreCryptFiltersAuthorized>(321),
      Internal<PDDocAuthorizeCryptFiltersInteractive>(322),
      Internal<PDDocIsCertified>(323),
      Internal<PDDocReadPermsDict>(324),
      Internal<PDDocSetAllFlags>(325),
      Internal<PDDocGetAllFlags>(326),
      Internal<PDDocClearAllFlags>(327),
      Internal<PDDocNewSecurityQuery>(328),
      Internal<PDCryptApplySecuritySettings>(329),
      Internal<PDDocHasAdjustableOC>(330),
      Internal<PDOCMDCanBeHidden>(331),
      Direct(332, PDDocOpenEx),
      Direct(333, PDDocCreateTextSelect),
      Internal<PDCollectionSetInitialDocument>(334),
      Internal<PDCollectionGetInitialDocument>(335),
      Direct(336, PDCollectionAddSchemaField),
      Direct(337, PDCollectionRemoveSchemaField),
      Direct(338, RedactApplyParams),
      Internal<PDPageHitTestObject>(339),
      Internal<TMRegisterTrustHandler>(340),
      Internal<TMUnregisterTrustHandler>(341),
      Internal<PDDocCopySecurityIfSameHandler>(342),
      Internal<AssertFalseReturnZero>(343),
      Internal<AssertFalse>(344),
      Internal<AssertFalse>(345),
      Internal<AssertFalse>(346),
      Internal<PDPageDrawRemoveCustomContentHandler>(347),
      Internal<PDPageDrawAddCustomContentHandler>(348),
      Internal<GXFntSvrGetProgramType>(349),
      Internal<PDCollectionSetView>(350),
      Internal<PDCollectionGetView>(351),
      Internal<PDWordFinderGetCharCount>(352),
      Internal<PDWordFinderSetTextRunHook>(353),
      Internal<PDDocWhoDeniesPermission>(354),
      Internal<TMAskTrustHandlers>(355),
      Internal<PDFontReload>(356),
      Internal<PDCryptAddPermResetProc>(357),
      Internal<CosDocHasFile>(358),
      Internal<PDSGetParentTreeEntry>(359),    // an object's parent-tree entry
      Internal<PDPageOCNodeMakeVisible>(360),  // makes an optional-content node visible
      Internal<PDPageRefreshGeometry>(361),
      Internal<PDDocSignedOrEFFSet>(362),
      Internal<PDPageDrawContentsGxWithOC>(363),
      Internal<PDDocSetSubstituteFile>(364),
      Internal<CosDocGetFile>(365),
      Internal<CosDocSetSaveProc>(366),
      Internal<PDNameTreeWalkerCreate>(367),
      Internal<PDNameTreeWalkerDestroy>(368),
      Internal<PDNameTreeWalkerHasCurrent>(369),
      Internal<PDNameTreeWalkerGetCurrent>(370),
      Internal<PDNameTreeWalkerAdvance>(371),
      Internal<PDDocCreatePageQuiet>(372),
      Internal<PDDocUpdateMetadataForSaveEntry>(373),
      Direct(374, CosDictCountEntries),
      Internal<PDDocGetPDFAConformance>(376),
      Internal<PDDocSetOpenHook>(377),
      Internal<PDDocHasOpenHook>(378),
      Internal<HTScanPageObject>(379),
      Internal<PDDocCreateForTool>(380),
      Internal<PDWordFinderHitTest>(381),  // the word and caret at a point
      Internal<KSCabGetIntTolerant>(382),  // a cabinet integer, or the default
      Internal<CosDocGetHeaderOffset>(383),
      Internal<CosObjDestroyAlt>(384),
      Direct(385, RedactQuadInQuad),
      Direct(386, RedactRectInQuad),
      Internal<PDDocBroadcastWillSave>(387),
      Internal<PDDocBroadcastDidSave>(388),
      Internal<PDDocFindOpenByFile>(389),
      Internal<PDDocSwapPortfolioMark>(390),
      Internal<PDDocGetPortfolioMark>(391),
      Internal<PDDocReleaseXMPMetaEntry>(392),
      Internal<JBIG2MakeFile>(393),
      Internal<JBIG2DecodeToBuffer>(394),
      Internal<JBIG2EncodeBuffer>(395),
      Internal<JBIG2FindGlobals>(396),
      Internal<JBIG2FindPage>(397),
      Direct(398, KSTextGetUnicodeByteLength),
      Internal<PINotifyRegisterSecond>(401),
      Internal<PINotifyUnregisterSecond>(402),
      Internal<PDDocGetRefCount>(403),
      Internal<PDDocBuildReferenceMap>(404),  // builds the document's reference map
      Internal<SetPreference<&Preferences::fips_mode>>(405),
      Internal<GetPreference<&Preferences::fips_mode>>(406),
      Internal<PDCDParsePageRangesText>(408),
      Internal<PDCDParsePageRanges>(409),
      Internal<KSCabGetAtomTolerant>(410),        // a cabinet atom, or the default
      Internal<PDDocMustSaveIncrementally>(411),  // whether only an incremental save keeps it whole
      Internal<PDDocHasDrawErrors>(412),          // whether drawing met errors of those kinds
      Internal<PDPageGetDrawCancelled>(413),      // whether the page's drawing was cancelled
      Direct(407, ReturnZero),
      Direct(426, ReturnZero),
      Internal<PDDocHasXFAForms>(414),
      Internal<PDDocGetContainingPortfolio>(415),
      Internal<PDFileAttachmentIteratorNew>(416),
      Internal<PDFileAttachmentIteratorDestroy>(417),
      Internal<PDFileAttachmentIteratorHasMore>(418),
      Internal<PDFileAttachmentIteratorGetPath>(419),
      Internal<PDFileAttachmentIteratorNext>(420),
      Internal<PDFileAttachmentPathGetOpenParams>(421),
      Internal<PDFileAttachmentPathGetNumLevels>(422),
      Internal<PDDocAcquireEmbeddedFilePath>(423),
      Internal<PDDocGetReferenceMapState>(424),  // whether the reference map is built
      Internal<PDDocCountReferences>(425),       // references to an object number
      Internal<PDDrawnLayerGetBaseAddr>(427),
      Internal<PDDrawnLayerGetByteWidth>(428),
      Internal<PDDrawnLayerDestroy>(429),
      Internal<PDFileAttachmentPathGetContainer>(430),
      Internal<geo::PDGeoGeodesicPagePath>(431),
      Internal<PDDocAcquireFileAttachmentRootFolder>(432),
      Internal<GXFntSvrHasFont>(433),
      Internal<CosObjGetFilePosition>(434),
      Internal<PDNavigatorAddResource>(435),
      Internal<PDNavigatorRemoveResource>(436),
      Internal<PDNavigatorAddResourceQuiet>(437),
      Internal<PDNavigatorRemoveResourceQuiet>(438),
      Internal<pkg::NavDocCreate>(439),
      Internal<PDCollectionInstallNavigator>(440),
      Internal<PDWordFinderGetConfig>(441),
      Internal<PDDocGetOutermostPortfolio>(442),
      Internal<KSTimeToLocalTimeRec>(443),
      Internal<PageAttribute<0>>(446),
      Internal<PageAttribute<1>>(447),
      Direct(444, PDDocAttachFile),
      Direct(445, PDFileAttachmentSetDesc),
      Internal<CosStreamSetNoCompress>(448),
      Internal<TMTrustDocument>(449),
      Internal<TMHasCurrentFeature>(450),
      Internal<TMGet<&TrustState::trusted>>(451),
      Internal<TMSet<&TrustState::trusted>>(452),
      Internal<TMGetDocID>(453),
      Internal<TMIsDocTrusted>(454),
      Internal<TMGetCurrentFeatureEnabled>(455),
      Internal<TMGetCurrentFeatureLevel>(456),
      Internal<TMGetCurrentFeatureText>(457),
      Internal<TMSetCurrentFeatureLevel>(458),
      Internal<TMCallChooser>(459),
      Internal<TMQueryFeature>(460),
      Internal<TMSetTableProc>(461),
      Internal<TMSetChooserProc>(462),
      Internal<TMSetQueryNotifyProc>(463),
      Internal<TMUntrustDocument>(464),
      Internal<TMGet<&TrustState::table_proc>>(465),
      Internal<TMSet<&TrustState::table_proc>>(466),
      Internal<TMGet<&TrustState::table_data>>(467),
      Internal<TMSet<&TrustState::table_data>>(468),
      Internal<TMGet<&TrustState::chooser>>(469),
      Internal<TMSet<&TrustState::chooser>>(470),
      Internal<TMGet<&TrustState::chooser_data>>(471),
      Internal<TMSet<&TrustState::chooser_data>>(472),
      Internal<TMGet<&TrustState::after_query>>(473),
      Internal<TMSet<&TrustState::after_query>>(474),
      Internal<TMGetLastDenial>(475),
      Internal<TMSetLastDenial>(476),
      Internal<TMGet<&TrustState::current>>(477),
      Internal<TMSet<&TrustState::current>>(478),
      Internal<TMGet<&TrustState::in_query>>(479),
      Internal<TMSet<&TrustState::in_query>>(480),
      Internal<TMGet<&TrustState::features>>(481),
      Internal<TMSet<&TrustState::features>>(482),
      Internal<TMGet<&TrustState::feature_count>>(483),
      Internal<TMSet<&TrustState::feature_count>>(484),
      Internal<TMGet<&TrustState::client_flag>>(485),
      Internal<TMSet<&TrustState::client_flag>>(486),
      Direct(487, ReturnZero),
      Direct(488, DoNothing),
      Direct(489, DoNothing),
      Direct(490, PDTransNull),
      Internal<EncCharClass>(491),
      Internal<CosGetStorageFigures>(492),
      Internal<CosSetMaxTotalStorage>(493),
      Internal<XMLEngineAcquire>(494),
      Internal<PDDocAddVirtualWatermarkFromAnnot>(495),
      Internal<PDDocAddVirtualWatermarkFromPage>(496),
      Internal<PDDocAddVirtualWatermarkFromText>(497),
      Internal<PDDocAddVirtualWatermarkFromTextHighlight>(498),
      Internal<PDDocRemoveVirtualWatermark>(499),
      Internal<PDDocRemoveAllVirtualWatermarks>(500),
      Internal<PDDocHasUnplacedVirtualWatermarks>(501),
      Internal<PDDocGetVirtualWatermarkAnnot>(502),
      Internal<PDPageGetNumAnnotsWithVirtualWatermarks>(503),
      Internal<PDPageGetAnnotWithVirtualWatermarks>(504),
      Internal<PDDocHasFormFields>(505),
      Internal<PDDocHasXFA>(506),
      Internal<PDPageHasDeviceIndependentColor>(507),  // whether the page uses calibrated colour
      Internal<PDTextSelectGetQuads>(508),
      Internal<TMGet<&TrustState::doc_id_proc>>(509),
      Internal<TMSet<&TrustState::doc_id_proc>>(510),
      Internal<SafeLoadModuleA>(511),
      Internal<SafeLoadModule>(512),
      Internal<PDCryptRemovePermResetProc>(513),
      Internal<PDPageRasterize>(514),
      Direct(515, PDFileAttachmentMarkCryptFilterFailure),
      Internal<IsZero>(516),
      Internal<GXFntSvrGetFontEncoding>(517),
      Internal<PDDocClaimsPDFA>(518),  // whether the document claims PDF/A
      Internal<PDDocClaimsPDFE>(519),  // whether it claims PDF/E
      Internal<PDDocInksStartWithProcess>(
          520),  // whether the ink list starts with the process inks
      Internal<CosCheckHeaderInBuffer>(521),
      Internal<PDDocGetInks>(522),        // the document's ink list
      Internal<PDDocHasCollection>(523),  // whether the document is a portfolio
      Internal<PDSClassMapGetNumAttrObjsByName>(524),
      Internal<PDSClassMapGetAttrObjByName>(525),
      Internal<PDSClassMapAddAttrObjByName>(526),
      Internal<PDSClassMapRemoveClassByName>(527),
      Internal<PDSClassMapRemoveAttrObjByName>(528),
      Internal<PDDrawnImageGetBaseAddr>(529),
      Internal<PDCollectionIsHiddenSingleFile>(531),
      Internal<PDDocGetDisplayFilePath>(532),
      Internal<PDDocHoldResourceCache>(533),
      Internal<PDDocReleaseResourceCache>(534),
      Internal<PDDocGetPDFAVersion>(535),
      Internal<PDDocClaimsPDFX4>(536),
      Internal<PDDocGetPDFEVersion>(537),
      Internal<PDDocGetPDFVTVersion>(538),
      Internal<PDDocGetPDFUAVersion>(539),
      Internal<KSRenderingThreadIsActive>(540),
      Internal<PDDocGetOutputProfileHandle>(541),  // the output intent's profile, with a reference
      Internal<PDDocHasOutputCondition>(542),      // whether the output intent names a condition
      Internal<PDDocHasDestOutputProfile>(543),    // whether it carries or refers to a profile
      Internal<CosDocGetChecksumState>(544),
      Internal<CosDocGetChecksumStates>(545),
      Internal<CosDocVersionAtLeast>(546),
      Internal<PDDocClaimsPDFX>(547),  // whether the document claims PDF/X
      Internal<CosDocGetVersionPacked>(548),
      Internal<CosDocRaiseVersion>(549),
      Direct(530, PDEFontResetCreateNeedFlags),
  };
  return entries;
}

TableEntries CheckedPrivateServiceEntries() {
  static const TableEntry entries[] = {
      Asking<PDFindSupportCreateSession, kPDPermObjDoc, kPDPermOpExport>(160),
      Asking<PDFindSessionAcquireItems, kPDPermObjDoc, kPDPermOpExport>(164),
      Requiring<PDCDAddWatermarkFromTextGetForm, kPDPermObjPage, kPDPermOpModify>(296),
      Internal<PDDocAddVirtualWatermarkFromPageAsking>(496),
      Internal<redaction::ApplyParamsForClients>(338),
  };
  return entries;
}

}  // namespace zolf::startup
