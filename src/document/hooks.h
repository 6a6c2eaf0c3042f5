// Where documents and pages call up into the folders that build on them. A hook that is not
// connected is skipped, unless its comment says otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "cos/objects/views.h"
#include "document/linearized_reader.h"
#include "document/reference_base.h"
#include "io/files/path_name.h"
#include "runtime/containers.h"
#include "runtime/function_ref.h"
#include "runtime/hook.h"
#include "zolf/date.h"
#include "zolf/page_edit.h"

namespace zolf {

class MergeRecord;
struct ThumbnailRequest;

// The page that a reference XObject stands for. The caller releases the document.
struct ReferencedPage {
  PDDoc doc;
  int32_t number;
};

namespace document_hooks {

// Called when a document is announced, before PDDocDidOpen is broadcast.
inline Hook<void(PDDoc doc)> did_open;

// --- Linearization ---

// Called when the file is attached, before it is read. The reader may be null.
inline Hook<Ref<LinearizedReader>(PDDoc doc)> make_linearized_reader;

// --- Drawing ---

inline Hook<void(PDDoc doc)> purge_resource_cache;
// Draws the page into the request's rows; false if cancelled. While it is not connected,
// PDDocCreateThumbs needs the caller's own drawing procedure.
inline Hook<bool(PDPage page, const ThumbnailRequest& request)> draw_thumbnail;
// Nothing if the form's /Ref cannot be followed.
// `base` says where its file is looked for and what is done about it.
inline Hook<std::optional<ReferencedPage>(PDDoc doc, CosStream form, const ReferenceBase& base)>
    resolve_reference_xobject;

// --- Embedded documents ---

// The file system of the file that holds the embedded file at `path`, or null when `fs` is not
// that of embedded files.
inline Hook<KSFileSys(KSFileSys fs, KSPathName path)> attachment_container_file_sys;
// Runs `open` for a document on an embedded file's path; unconnected, the caller runs it alone.
inline Hook<void(KSFileSys fs, KSPathName path, FunctionRef<void()> open)> open_embedded_document;
// The outermost portfolio that holds the document, or the document itself.
inline Hook<PDDoc(PDDoc doc)> outermost_portfolio;
// Before a save, puts the embedded files under the embedded-file filter of the next save's
// encryption dictionary (a null view for none).
inline Hook<void(PDDoc doc, CosDict encrypt)> update_embedded_file_filters;

// --- Fonts ---

// Returns whether it freed anything.
inline Hook<bool(PDDoc doc, uint64_t bytes)> purge_font_cache;
inline Hook<void(PDDoc doc)> local_fonts_did_change;
// Merges the font subsets of every page before a save.
inline Hook<void(PDDoc doc, KSProgressMonitor monitor, void* monitor_data, KSCancelProc cancel,
                 void* cancel_data)>
    merge_font_subsets;
// Merges the font subsets of pages that were inserted or replaced, logging what fails; false when
// cancelled or failed.
inline Hook<bool(PDDoc doc, int32_t first, int32_t count, KSProgressMonitor monitor,
                 void* monitor_data, KSCancelProc cancel, void* cancel_data)>
    merge_page_font_subsets;
// Before pages go into a document whose fonts have not been indexed: indexes them, and answers
// true when the caller cancelled, so that nothing is inserted.
inline Hook<bool(PDDoc doc, KSProgressMonitor monitor, void* monitor_data, KSCancelProc cancel,
                 void* cancel_data)>
    index_fonts_before_insertion;
// Drops the index of the document's fonts, which page deletions and linearized saves outdate.
inline Hook<void(PDDoc doc)> free_merged_font_data;

// --- Words ---

inline Hook<void(PDDoc doc, PDPageChange change, int32_t first, int32_t last, KSErrorCode error)>
    notify_word_finders;

// --- Annotations and bookmarks ---

// The form that the annotation's handler would draw, or null if it would draw none. While it is not
// connected, that is the normal appearance.
inline Hook<CosStream(CosDict annot, bool printing)> annot_appearance;
// While it is not connected, the entry of /Annots is removed without notifications.
inline Hook<void(PDPage page, int32_t index)> remove_annot;
// Copies the source's outline, and sets the record's `copied_outline`.
inline Hook<void(MergeRecord& merge)> copy_bookmarks;
// Takes `copied_outline` out of the destination again.
inline Hook<void(MergeRecord& merge)> discard_copied_bookmarks;

// --- Layers and logical structure ---

inline Hook<void(MergeRecord& merge)> merge_layers;
// Copies the structure of the inserted pages. For a whole document it also points the record's
// `bookmark_elements` at the copies.
inline Hook<void(MergeRecord& merge)> merge_structure;
// Drops the thread's cached editable content of the pages from `first` to `last`, which are to
// be deleted.
inline Hook<void(PDDoc doc, int32_t first, int32_t last)> drop_page_contents;
// Called before pages are deleted or replaced.
inline Hook<void(PDDoc doc, int32_t first, int32_t count)> detach_structure;
// Called when a page has been given another's contents, whose marked content means nothing here.
inline Hook<void(PDPage page)> remove_structure_references;
// Null if it has none. While it is not connected, that is the element's own /Pg.
inline Hook<CosDict(CosDict element)> first_page_of_element;

// --- XMP metadata ---

// An entry of the information dictionary as the metadata has it, if that should prevail.
inline Hook<std::optional<String>(PDDoc doc, std::string_view key, bool info_has_value)>
    info_from_metadata;
inline Hook<void(PDDoc doc, std::string_view key)> info_did_change;
// In UTF-8, and empty if absent. While it is not connected, asking a document that has metadata
// raises kErrUnfilledSelector.
inline Hook<String(PDDoc doc, std::string_view uri, std::string_view name)> metadata_property;
// Brings the Metadata stream in step with the document before a save writes it.
inline Hook<void(PDDoc doc, bool writable, int32_t padding, bool unencrypted)>
    update_metadata_for_save;
inline Hook<void(PDDoc doc, const KSTimeRec& when)> set_metadata_date;
// Whether a reference XObject's metadata names the target document: the same document, version
// and rendition. While it is not connected, none is confirmed.
inline Hook<bool(PDDoc target, CosStream form)> reference_metadata_matches;
// Drops the document's parsed metadata.
inline Hook<void(PDDoc doc)> release_metadata;
// A file with a copy of the embedded file that a reference XObject's /Ref names in /F, kept with
// the document; raises when it cannot be made. While it is not connected, such targets are not
// found.
inline Hook<PathName(PDDoc doc, CosDict reference)> reference_target_copy;

}  // namespace document_hooks
}  // namespace zolf
