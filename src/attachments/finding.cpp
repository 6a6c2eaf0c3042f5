// Finding an embedded file by the open parameters that name it: a key, or a page's annotation.
#include <cstring>

#include "attachments/embedded_file.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "interactive/annotations/review.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/annot.h"
#include "zolf/destination.h"
#include "zolf/trees.h"

namespace zolf::attachments {
namespace {

// Gives null when the document has no such tree, the key is absent, or the value found is not an
// embedded file. The length test comes before the cast: 0x80000000 would otherwise turn into a
// negative int32_t.
CosObj ByKey(PDDoc doc, const PDFileAttachmentOpenParamsRec& params) {
  const PDNameTree tree = PDDocGetNameTree(doc, K().embedded_files);
  CosObj value = CosNewNull();
  if (!PDNameTreeIsValid(tree) || params.nameLength > INT32_MAX ||
      !PDNameTreeGet(tree, params.name, static_cast<int32_t>(params.nameLength), &value)) {
    return CosNewNull();
  }
  return IsEmbeddedFile(value) ? value : CosNewNull();
}

// A non-null pointer with length 0 counts as no name, so such a record is looked up by page
// instead.
bool HasName(const PDFileAttachmentOpenParamsRec& params) {
  return params.name && params.nameLength;
}

// The page of a named destination, or `page` when it does not resolve to one.
int32_t PageOfDest(PDDoc doc, const String& dest, int32_t page) {
  Try([&] {
    const CosObj named = CosValue::NewString(doc->cos, dest).handle();
    const PDViewDest resolved = PDViewDestResolve(named, doc);
    if (!PDViewDestIsValid(resolved)) return;
    // Filled in a local first, so that an error raised by the call below leaves `page` at its
    // fallback.
    int32_t number = page;
    PDViewDestGetAttr(resolved, &number, nullptr, nullptr, nullptr);
    page = number;
  });
  return page;
}

// The FS of the annotation that the extended form names on its page, whatever its subtype.
CosObj ByAnnotationName(PDDoc doc, const OpenParams& params) {
  const int32_t page_number =
      params.named_dest.empty() ? params.page : PageOfDest(doc, params.named_dest, params.page);
  CosObj found = CosNewNull();
  // Default parameters have page -1 and no destination, so they stop here with null.
  if (page_number < 0 || params.annot_name.empty()) return found;
  Try([&] {
    const SmartPDPage page(doc, page_number);
    const PDAnnot annot = PDPageGetAnnotByName(page.get(), params.annot_name.data(),
                                               static_cast<int32_t>(params.annot_name.size()));
    const CosDict dict = CosValue(PDAnnotGetCosObj(annot)).AsDict();
    if (!dict) return;
    const CosValue spec = dict.Get(Intern("FS"));
    if (IsEmbeddedFile(spec)) found = spec.handle();
  });
  return found;
}

// The FS of the page's FileAttachment annotation at the index; errors give nothing.
CosObj ByAnnotation(PDDoc doc, const PDFileAttachmentOpenParamsRec& params) {
  CosObj found = CosNewNull();
  Try([&] {
    const SmartPDPage page(doc, params.page);
    // With three annotations, indexes 0 to 2 pass; 3 gives null, as does the default -1.
    if (params.annotIndex < 0 || PDPageGetNumAnnots(page.get()) <= params.annotIndex) return;
    const PDAnnot annot = PDPageGetAnnot(page.get(), params.annotIndex);
    if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != Intern("FileAttachment")) return;
    const CosObj spec = CosDictGet(PDAnnotGetCosObj(annot), Intern("FS"));
    if (IsEmbeddedFile(spec)) found = spec;
  });
  return found;
}

}  // namespace
}  // namespace zolf::attachments

using namespace zolf;
using namespace zolf::attachments;

// A key decides alone: when it finds nothing the result is null, and the page is not tried.
// Without a key, the annotation's name goes first and its index is the fallback.
PDFileAttachment PDDocFindFileAttachment(PDDoc doc, const PDFileAttachmentOpenParamsRec* params) {
  return Guard([&] {
    Require(doc != nullptr && params != nullptr);
    if (HasName(*params)) return ByKey(doc, *params);
    // The size marks the extended form; the downcast is valid only for a record that really is an
    // OpenParams.
    if (params->size == sizeof(OpenParams)) {
      const CosObj found = ByAnnotationName(doc, *static_cast<const OpenParams*>(params));
      if (!CosValue(found).IsNull()) return found;
    }
    return ByAnnotation(doc, *params);
  });
}

namespace zolf::attachments {

OpenParams::OpenParams() : PDFileAttachmentOpenParamsRec{sizeof(OpenParams), nullptr, 0, -1, -1} {}

// The base copy leaves `name` pointing into the other object's bytes; SetName moves it to this
// object's own copy, so it does not dangle when the other goes away.
OpenParams::OpenParams(const OpenParams& other)
    : PDFileAttachmentOpenParamsRec(other),
      annot_name(other.annot_name),
      named_dest(other.named_dest) {
  size = sizeof(OpenParams);
  SetName(other.name, other.nameLength);
}

OpenParams& OpenParams::operator=(const OpenParams& other) {
  if (this == &other) return *this;
  static_cast<PDFileAttachmentOpenParamsRec&>(*this) = other;
  annot_name = other.annot_name;
  named_dest = other.named_dest;
  size = sizeof(OpenParams);
  SetName(other.name, other.nameLength);
  return *this;
}

// The bytes are copied before anything is overwritten, since the record's name may point into
// name_bytes_ or the record may be this object. The plain size keeps PDDocFindFileAttachment from
// reading annot_name and named_dest here.
void OpenParams::Assign(const PDFileAttachmentOpenParamsRec& record) {
  const String bytes = record.name ? String(record.name, record.nameLength) : String();
  const bool named = record.name != nullptr;
  static_cast<PDFileAttachmentOpenParamsRec&>(*this) = record;
  size = sizeof(PDFileAttachmentOpenParamsRec);
  SetName(named ? bytes.data() : nullptr, static_cast<uint32_t>(bytes.size()));
}

// Keeps `name` pointing into name_bytes_, so the buffer must not be changed elsewhere without
// setting the pointer again. A null pointer gives length 0 whatever length was passed.
void OpenParams::SetName(const char* bytes, uint32_t length) {
  if (!bytes) {
    name_bytes_.clear();
    name = nullptr;
    nameLength = 0;
    return;
  }
  name_bytes_.assign(bytes, length);
  name = name_bytes_.data();
  nameLength = length;
}

// A name on either side makes names the sole test, so a record with a key never equals one given
// by page and index. Both names are known to be non-null, with equal lengths, before memcmp reads
// them.
bool SameFile(const PDFileAttachmentOpenParamsRec& a, const PDFileAttachmentOpenParamsRec& b) {
  if (HasName(a) || HasName(b)) {
    return a.nameLength == b.nameLength && HasName(a) && HasName(b) &&
           std::memcmp(a.name, b.name, a.nameLength) == 0;
  }
  return a.page == b.page && a.annotIndex == b.annotIndex;
}

}  // namespace zolf::attachments
