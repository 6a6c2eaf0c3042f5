// The record behind a PDDoc, and its lifetime.
#pragma once

#include <cstdint>
#include <optional>

#include "cos/objects/views.h"
#include "document/error_log.h"
#include "document/linearized_reader.h"
#include "document/pages/page_cache.h"
#include "document/pages/page_index.h"
#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "runtime/slots.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/geometry.h"
#include "zolf/permissions.h"

// A record is in its thread's list of open documents for as long as it exists. It is made with one
// reference, and only PDDocRelease deletes it.
struct _t_PDDoc : zolf::KSAlloc {
  // Takes over the Cos document, unless it raises.
  explicit _t_PDDoc(CosDoc cos_doc);
  _t_PDDoc(const _t_PDDoc&) = delete;
  _t_PDDoc& operator=(const _t_PDDoc&) = delete;
  ~_t_PDDoc();

  const CosDoc cos;
  const uint32_t serial;  // never used again on the thread
  int32_t ref_count = 1;

  KSFile file = nullptr;
  KSFile substitute_file = nullptr;  // what PDDocGetFile answers instead, if set
  bool owns_file = false;
  bool may_repair = false;
  zolf::Ref<zolf::LinearizedReader> reader;

  // As they were at opening.
  zolf::CosDict catalog;
  zolf::CosDict pages;
  zolf::CosValue outlines;
  KSAtom view_area = zolf::atoms::CropBox;
  KSAtom view_clip = zolf::atoms::CropBox;
  bool was_signed = false;

  uint32_t flags = 0;  // see document/flags.h
  uint32_t creation_flags = 0;
  PDPermFlags opener_restrictions = 0;
  int16_t rotation = 0;  // added to that of every page

  bool announced = false;  // listeners have heard of it, and so hear of its saves and its end
  bool is_scratch = false;
  bool keeps_cos_doc = false;  // the last release leaves the objects and the file open
  bool destroying = false;

  std::optional<int32_t> page_count;  // reset by whatever adds or removes pages
  bool pages_changed = false;         // pages were added or removed since it was made
  zolf::PageIndex page_index;
  zolf::PageCache page_cache;
  zolf::HashMap<int32_t, KSFixedRect> page_bboxes;
  zolf::ErrorLog errors;

  // The state of upper folders. It is destroyed after PDDocWillClose and after the pages, but
  // while the objects can still be read.
  zolf::SlotSet slots;
};

namespace zolf {

// Whether the document is open on this thread.
bool PDDocIsOpen(PDDoc doc);
// Raises kErrBadParameter unless it is.
void PDDocCheckValid(PDDoc doc);
inline _t_PDDoc& Checked(PDDoc doc) {
  PDDocCheckValid(doc);
  return *doc;
}
// The document that an object belongs to, or null.
PDDoc FindDocument(CosValue obj);
// The document that holds a Cos document, or null: PDDocFromCosDoc without its raise.
PDDoc FindDocument(CosDoc cos);

inline void PDDocAddRef(PDDoc doc) { ++doc->ref_count; }
// Closes the document however many references it has.
void PDDocForceClose(PDDoc doc);

struct DocumentCloser {
  void operator()(PDDoc doc) const { PDDocRelease(doc); }
};
// Holds one reference.
using DocumentPtr = std::unique_ptr<_t_PDDoc, DocumentCloser>;
// A record for a new Cos document, which is closed if that fails.
DocumentPtr AdoptCosDoc(CosDoc cos);
// Marks the document announced and broadcasts PDDocDidOpen.
void Announce(PDDoc doc);

int32_t PDDocGetRefCount(PDDoc doc);
void PDDocSetSubstituteFile(PDDoc doc, KSFile file);

// The bounding boxes of page contents, which outlive the page records.
void PDDocSetCachedPageBBox(PDDoc doc, int32_t number, const KSFixedRect& box);
bool PDDocGetCachedPageBBox(PDDoc doc, int32_t number, KSFixedRect* box);

}  // namespace zolf
