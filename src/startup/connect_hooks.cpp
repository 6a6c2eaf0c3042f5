// Every call that low code makes to high code, in one place.

#include "attachments/crypt_reencoding.h"
#include "attachments/embedded_file.h"
#include "attachments/file_system/containing.h"
#include "attachments/file_system/record.h"
#include "attachments/reference_copies.h"
#include "cmap/converter.h"
#include "codecs/jpx/filters.h"
#include "color/restricted_profile.h"
#include "content/bridge/page_content_cache.h"
#include "content/marked/marked_containers.h"
#include "content/marked/page_points.h"
#include "content/marked/strip_marked.h"
#include "content/model/document_record.h"
#include "content/model/form.h"
#include "cos/reading/file_header.h"
#include "cos/streams/filters.h"
#include "document/error_log.h"
#include "document/hooks.h"
#include "document/pages/detectors.h"
#include "document/save/save.h"
#include "document/security/crypt_filters.h"
#include "dynamic_view/alternates_list.h"
#include "dynamic_view/html/image_files.h"
#include "dynamic_view/resources.h"
#include "fonts/font_table.h"
#include "fonts/merging/driver.h"
#include "fonts/web_font.h"
#include "geospatial/comment_points.h"
#include "interactive/annotations/appearance.h"
#include "interactive/navigation/comment_copy.h"
#include "interactive/navigation/merge_bookmarks.h"
#include "io/files/path_name.h"
#include "layers/merge.h"
#include "layers/visibility.h"
#include "linearization/planning/linearize.h"
#include "linearization/reading/smart_guy.h"
#include "marking/fixed_print.h"
#include "marking/virtual_watermarks.h"
#include "metadata/document_xmp.h"
#include "metadata/info_sync.h"
#include "metadata/xmp_interface.h"
#include "print/print_geometry.h"
#include "render/interpreter/type3_glyph.h"
#include "render/page/annot_drawing.h"
#include "render/page/annot_selection.h"
#include "render/page/reference_targets.h"
#include "render/page/thumbnail_drawing.h"
#include "render/resources/resource_cache.h"
#include "startup/sasl_profile.h"
#include "startup/steps.h"
#include "structure/kid.h"
#include "structure/merge.h"
#include "structure/page_structure.h"
#include "threed/markups.h"
#include "threed/viewport_drawing.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/password.h"
#include "values/text/text_entries.h"
#include "words/finder.h"
#include "words/runs/page_runs.h"
#include "zolf/host_text.h"

namespace zolf::startup {

void ConnectHooks() {
  // Lowest caller first.
  host_encoding_hook.Connect(PDGetHostEncoding);
  convert_through_cmap_hook.Connect(ConvertThroughCMap);
  sasl_prep_profile_hook.Connect(SaslPrepProfile);
  crypt_hooks::authorize_filter.Connect(AuthorizeFilterOnUse);
  crypt_hooks::open_handler_stream.Connect(OpenHandlerStream);
  crypt_hooks::handler_string_proc.Connect(HandlerStringProc);
  kept_damaged_data_hook.Connect(PDDocLogKeptDamage);
  is_pdf_header_hook.Connect([](ByteSpan start) -> bool {
    return CosCheckHeaderInBuffer(AsChars(start).data(), static_cast<int32_t>(start.size()),
                                  nullptr, nullptr, nullptr);
  });
  derive_restricted_profile_hook.Connect(kce::DeriveRestrictedProfile);
  document_hooks::did_open.Connect(PDEDocDidOpen);
  document_hooks::drop_page_contents.Connect(PDPageContentCacheDropPages);
  document_hooks::attachment_container_file_sys.Connect(attachments::fs::ContainerFileSys);
  document_hooks::outermost_portfolio.Connect(PDDocGetOutermostPortfolio);
  document_hooks::open_embedded_document.Connect(attachments::fs::OpenEmbeddedDocument);
  document_hooks::update_embedded_file_filters.Connect(attachments::UpdateEmbeddedFileFilters);
  document_hooks::reference_target_copy.Connect(attachments::ReferenceTargetCopy);
  document_hooks::merge_layers.Connect(MergeLayers);
  document_hooks::purge_resource_cache.Connect(ResCachePurgeDoc);
  document_hooks::merge_structure.Connect(PDMergeStructure);
  document_hooks::merge_font_subsets.Connect(PDDocMergeFontSubsetsOnSave);
  document_hooks::merge_page_font_subsets.Connect(PDDocMergeInsertedFontSubsets);
  document_hooks::index_fonts_before_insertion.Connect(PDDocIndexFontsBeforeInsertion);
  document_hooks::free_merged_font_data.Connect(PDDocDropMergedFontData);
  document_hooks::detach_structure.Connect(PDSStructTreeRemovePages);
  document_hooks::remove_structure_references.Connect(PDSPageStripMarkedContentIDs);
  document_hooks::first_page_of_element.Connect(FirstPageOfElement);
  document_hooks::purge_font_cache.Connect(PDDocPurgeFontStoreCache);
  document_hooks::local_fonts_did_change.Connect(PDDocUpdateLocalFonts);
  document_hooks::annot_appearance.Connect([](CosDict annot, bool printing) {
    return FindHandlerAppearance(annot, printing ? kAppearanceFormFieldsOnly : kAppearanceNormal);
  });
  document_hooks::remove_annot.Connect(PDPageRemoveAnnot);
  document_hooks::draw_thumbnail.Connect(DrawThumbnail);
  document_hooks::resolve_reference_xobject.Connect(ResolveReferencedPage);
  document_hooks::copy_bookmarks.Connect(PDMergeCopyBookmarks);
  document_hooks::discard_copied_bookmarks.Connect(PDMergeDiscardBookmarks);
  document_hooks::notify_word_finders.Connect(PDDocNotifyWordFindersPagesChanged);
  rebuild_layer_nodes_hook.Connect(PDPageRebuildLayerNodes);
  run_type3_glyph_hook.Connect(IEDrawType3Glyph);
  document_hooks::make_linearized_reader.Connect(MakeSmartGuy);
  document_hooks::info_from_metadata.Connect(PDDocGetInfoFromXMP);
  document_hooks::info_did_change.Connect(PDDocInfoDidChange);
  document_hooks::metadata_property.Connect(PDDocMetadataProperty);
  document_hooks::update_metadata_for_save.Connect(PDDocUpdateMetadataForSave);
  document_hooks::set_metadata_date.Connect(PDDocSetXMPMetadataDate);
  document_hooks::release_metadata.Connect(PDDocReleaseXMPMeta);
  document_hooks::reference_metadata_matches.Connect(
      [](PDDoc target, CosStream form) { return ReferenceMetadataMatches(target, form); });
  save_hooks::linearize.Connect(PDDocBuildLinearizationPlan);
  save_hooks::did_announce_save.Connect(PDEDocWillSave);
  save_hooks::alternates_will_save.Connect(dynamic_view::PDAlternatesWillSave);
  dynamic_view::hooks::open_image_data.Connect([](CosValue xobject, KSText name, KSText mime) {
    return dynamic_view::DVOpenImageData(name, xobject.handle(), mime);
  });
  dynamic_view::hooks::open_font_data.Connect(
      [](CosValue font) { return PDFontAcquireOpenTypeStream(PDFontFromCosObj(font.handle())); });
  collect_page_points_hook.Connect(CollectPagePoints);
  marked_container_hook.Connect([](CosDict page, CosDict stream, int32_t mcid) -> void* {
    return FindMarkedContainer(page, stream, mcid);
  });
  form_file_spec_check_hook.Connect([](CosObj spec) {
    attachments::CheckEmbeddedFile(spec);
    return attachments::IsEmbeddedFile(spec);
  });
  virtual_watermarks_hook.Connect(VirtualWatermarksToDraw);
  has_virtual_watermarks_hook.Connect(HasVirtualWatermarks);
  hidden_3d_comment_hook.Connect(threed::PD3DMarkupIsHidden);
  comment_geo_points_hook.Connect(geo::GeoCommentPoints);
  has_3d_view_hook.Connect(threed::PD3DAnnotHasViewPort);
  print::has_fixed_print_watermark_hook.Connect(PDPageHasFixedPrintWatermark);
  prints_3d_live_view_hook.Connect(
      [](CosDict annot) { return !threed::PDAnnot3DPrintable(annot); });
  draw_3d_view_hook.Connect(threed::PD3DAnnotDrawViewToPort);
  transparent_3d_view_hook.Connect(threed::PD3DAnnotViewIsTransparent);
}

}  // namespace zolf::startup
