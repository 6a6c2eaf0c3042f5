// A form's content: read from its stream on first need, written back into it, and written as a
// form XObject of another document.
#include <cstring>

#include "content/model/cos_routines.h"
#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "content/model/form.h"
#include "content/reader/parse_content.h"
#include "content/writer/content_writer.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "values/geometry/double_geometry.h"
#include "zolf/content_elements.h"
#include "zolf/stream.h"

using namespace zolf;

namespace {

// The stream's filters as an owned packed record; empty when it has none.
Bytes FilterArrayOf(CosDict dict) {
  const int32_t count = PDECosDictGetFilterArray(dict, nullptr);
  if (count <= 0) return {};
  Bytes record(offsetof(PDEFilterArray, spec) + sizeof(PDEFilterSpec) * count);
  PDECosDictGetFilterArray(dict, reinterpret_cast<PDEFilterArray*>(record.data()));
  return record;
}

const PDEFilterArray* AsFilters(const Bytes& record) {
  return record.empty() ? nullptr : reinterpret_cast<const PDEFilterArray*>(record.data());
}

// One FlateDecode filter without parameters.
Bytes FlateFilter() {
  Bytes record(offsetof(PDEFilterArray, spec) + sizeof(PDEFilterSpec));
  auto* filters = reinterpret_cast<PDEFilterArray*>(record.data());
  filters->count = 1;
  filters->spec[0].name = atoms::FlateDecode;
  return record;
}

// Copies S's bytes into the form stream, whose own dictionary stays.
void CopyStreamData(CosStream target, CosStream source) {
  target.Attributes().Remove(atoms::DecodeParms);
  const Bytes encoded = source.ReadAll(kCosOpenUnfiltered);
  const CosDict from = source.Attributes();
  const CosDict dict = target.Attributes();
  dict.Put(atoms::Filter, PDECosCopyRecursive(dict.Doc(), from.Get(atoms::Filter), false));
  if (from.Has(atoms::DecodeParms)) {
    dict.Put(atoms::DecodeParms,
             PDECosCopyRecursive(dict.Doc(), from.Get(atoms::DecodeParms), false));
  }
  const StmPtr stm = OpenMemoryReader(encoded);
  CosStreamSetData(target, stm.get(), 0, false, dict, kCosNullObj, -1);
}

}  // namespace

Ref<_t_PDEContent> _t_PDEForm::GetContent() {
  if (!content_) {
    const CosObj resources = ReadResources();
    const CosObj* given = CosValue(resources).IsNull() ? nullptr : &resources;
    Ref<_t_PDEContent> content = PDEParseContent(GetCosObjValue(), given, font_.get(), text_state_,
                                                 line_offset_, outer_resources_);
    content->line_advance = line_offset_;
    PDEContentAttrs attrs = content->attrs();
    attrs.flags |= kPDEContentHasFormMatrix;
    const CosDict dict = Dict();
    // A Matrix that is not six numbers is the identity, as it is where the form is drawn.
    constexpr KSFixedMatrix kIdentity = {0x10000, 0, 0, 0x10000, 0, 0};
    KSFixedMatrix matrix = kIdentity;
    const CosValue given_matrix = dict.Get(atoms::Matrix);
    if (!given_matrix.IsNull() && !PDECosArrayGetFixedMatrix(given_matrix, &matrix)) {
      matrix = kIdentity;
    }
    Require(PDECosArrayGetFixedRect(dict.FindArray(atoms::BBox), &attrs.form_bbox));
    attrs.form_matrix = matrix;
    content->SetAttrs(&attrs, sizeof attrs);
    content_ = std::move(content);
  }
  return content_;
}

void _t_PDEForm::SetContent(_t_PDEContent* content) {
  _t_PDEContent& given = CheckedAs<_t_PDEContent>(content);
  given.line_advance = line_offset_;
  PDEContentAttrs attrs = given.attrs();
  given.GetBBox(&attrs.form_bbox);
  const CosStream stream = CosValue(GetCosObjValue()).AsStream();
  Require(static_cast<bool>(stream));
  const Bytes filters = FilterArrayOf(stream);
  CosObj written = kCosNullObj;
  CosObj resources = kCosNullObj;
  PDEContentToCosObjInternal(given, flags_ | kPDEFormWriterFlags, &attrs, stream.Doc(),
                             AsFilters(filters), &written, &resources, font_.get(), line_offset_,
                             &text_state_);
  const CosStream made(written);
  if (made.Has(atoms::BBox)) {
    stream.Put(atoms::BBox, PDECosCopyRecursive(stream.Doc(), made.Get(atoms::BBox), false));
  }
  CopyStreamData(stream, made);
  CosObjDestroy(written);
  PDEContentSetContainingStream(&given, stream);
  ComputeBBox();
  stream.Put(atoms::Resources, resources);
  content_ = Ref(&given);
  NoteContentEdit();
}

CosObj _t_PDEForm::GetCosObjForDoc(CosDoc doc) {
  const CosStream own = CosValue(GetCosObjValue()).AsStream();
  Require(static_cast<bool>(own));
  const Ref<_t_PDECosObj> wrapper = PDECosObjFindOrCreate(own);
  PDEDocRecord& record = PDEDocFromCosDoc(doc);
  CosObj found = kCosNullObj;
  const bool has_copy = PDEDocFindCopy(doc, wrapper.get(), &found);
  if (has_copy) {
    if (found != own.handle() || !made_by_reader_) return found;
    if (record.resources().IsWrittenBack(wrapper.get())) return found;
    // Marked before the content is written, so that a form that draws itself, or forms that
    // draw each other, name their own stream rather than being written again without end.
    record.resources().MarkWrittenBack(wrapper.get());
    // A form without a usable box has no content to read; its own stream stays as it stands.
    KSFixedRect box;
    if (!content_ && !PDECosArrayGetFixedRect(Dict().FindArray(atoms::BBox), &box)) return found;
  }
  const Ref<_t_PDEContent> content = GetContent();
  const Bytes filters = has_copy                 ? FilterArrayOf(own)
                        : own.Has(atoms::Filter) ? FlateFilter()
                                                 : Bytes();
  // In another document the copy is recorded before its content is written, so that a form
  // that draws itself, or forms that draw each other, name the copy rather than being written
  // again without end.
  CosStream copy;
  if (!has_copy) {
    copy = CosStream::New(doc, std::string_view());
    record.resources().Record(copy, wrapper.get());
  }
  PDEContentAttrs attrs{};
  CosObj written = kCosNullObj;
  CosObj resources = kCosNullObj;
  CosStream result;
  try {
    PDEContentToCosObjInternal(*content, flags_ | kPDEFormWriterFlags, &attrs, doc,
                               AsFilters(filters), &written, &resources, font_.get(), line_offset_,
                               &text_state_);
    result = CosStream(written);
    if (has_copy) {
      // Written back in place: the form's own dictionary stays.
      CopyStreamData(own, result);
      CosObjDestroy(written);
      result = own;
    } else {
      // The written stream's entries and data move into the recorded copy.
      for (const CosEntry& entry : result.Entries()) {
        if (entry.key == atoms::Length || entry.key == atoms::Filter ||
            entry.key == atoms::DecodeParms) {
          continue;
        }
        copy.Put(entry.key, PDECosCopyRecursive(doc, entry.value, false));
      }
      CopyStreamData(copy, result);
      CosObjDestroy(written);
      result = copy;
      for (const KSAtom key : {atoms::BBox, atoms::Matrix}) {
        if (own.Has(key)) result.Put(key, PDECosCopyRecursive(doc, own.Get(key), false));
      }
      for (const KSAtom key : {atoms::OPI, atoms::Group}) {
        if (own.Has(key)) result.Put(key, PDECosCopyRecursive(doc, own.Get(key), true));
      }
      if (own.Has("OC")) {
        const CosValue oc = PDECosCopyOCReference(doc, own.Get("OC"), true);
        if (!oc.IsNull()) result.Put("OC", oc);
      }
      if (const CosDict ref = own.FindDict(atoms::Ref)) {
        const CosValue file = ref.Get(atoms::F);
        const bool file_ok =
            file.IsString() || (file.IsDict() && form_file_spec_check_hook(file.handle()));
        const CosValue page = ref.Get(atoms::Page);
        if (file_ok && !page.IsNull()) {
          const CosDict copy = CosDict::New(doc, CosKind::kIndirect);
          copy.Put(atoms::F, PDECosCopyRecursive(doc, file, false));
          copy.Put(atoms::Page, PDECosCopyRecursive(doc, page, false));
          if (ref.Has(atoms::ID))
            copy.Put(atoms::ID, PDECosCopyRecursive(doc, ref.Get(atoms::ID), false));
          result.Put(atoms::Ref, copy);
        }
      }
    }
    result.Put(atoms::Resources, resources);
  } catch (...) {
    // The stream is as it was, and the next request tries again: no half-made copy stays
    // recorded as the form's.
    if (written != kCosNullObj && CosObj(result) == written) CosObjDestroy(written);
    if (has_copy) {
      record.resources().UnmarkWrittenBack(wrapper.get());
    } else {
      record.resources().Forget(copy, wrapper.get());
      CosObjDestroy(copy);
    }
    throw;
  }
  if (result.Doc() != doc) KSAssertFailed(__FILE__, __LINE__, "result in the target document");
  return result;
}
