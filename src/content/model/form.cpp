/*
 * Keeps a form element's geometry and resources in step with its stream, and makes copies of it.
 * The dictionary supplies Matrix, BBox, Resources and Group, while the element adds its own matrix
 * and the state for reading content. The cached box depends on both matrices, so the stream and
 * element matrix must be set before it is computed. Replacing the stream or the Group entry drops
 * content already read.
 */
#include "content/model/form.h"

#include <algorithm>

#include "content/model/cos_routines.h"
#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "runtime/atoms.h"
#include "values/geometry/double_geometry.h"

using namespace zolf;

namespace {

KSDoubleMatrix AsMatrix(const double m[6]) { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }

}  // namespace

_t_PDEForm::_t_PDEForm(CosObj stream, const CosObj* resources, const double matrix[6],
                       bool made_by_reader, _t_PDEXGroup* group, double line_offset)
    : made_by_reader_(made_by_reader), group_(group), line_offset_(line_offset) {
  // The base setter is named outright, since the class's own SetCosObj would also note a content
  // edit on a form still being built.
  _t_PDECosElement::SetCosObj(stream, true);
  _t_PDEGraphicElement::SetMatrix(matrix);
  if (resources && !CosValue(*resources).IsNull() && !Dict().Has(atoms::Resources)) {
    fallback_resources_ = *resources;
  }
  ComputeBBox();
}

_t_PDEForm::~_t_PDEForm() = default;

CosDict _t_PDEForm::Dict() const {
  return CosValue(const_cast<_t_PDEForm*>(this)->GetCosObjValue()).AsDict();
}

CosObj _t_PDEForm::ReadResources() const {
  const CosValue own = Dict().Get(atoms::Resources);
  return own.IsNull() ? fallback_resources_ : own.handle();
}

void _t_PDEForm::GetFullMatrix(double matrix[6]) const {
  double form[6];
  if (!PDECosDictGetDoubleMatrix(Dict(), atoms::Matrix, form)) {
    static constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
    std::copy_n(kIdentity, 6, form);
  }
  // A point of form space goes through the form's Matrix first, then through the element's.
  const KSDoubleMatrix element = AsMatrix(const_cast<_t_PDEForm*>(this)->GetMatrix());
  const KSDoubleMatrix own = AsMatrix(form);
  KSDoubleMatrix full;
  // With a form Matrix of {2, 0, 0, 2, 0, 0} and an element matrix of {1, 0, 0, 1, 10, 0}, the
  // point (1, 1) goes to (2, 2) and then to (12, 2), so the full matrix is {2, 0, 0, 2, 10, 0}.
  KSDoubleMatrixConcat(&full, &element, &own);
  const double values[6] = {full.a, full.b, full.c, full.d, full.h, full.v};
  std::copy_n(values, 6, matrix);
}

void _t_PDEForm::ComputeBBox() {
  KSDoubleRect rect;
  // Without a usable BBox the form draws nothing that a box could bound.
  if (!PDECosDictGetDoubleRect(Dict(), atoms::BBox, &rect)) {
    SetCachedBBox(kEmptyBox);
    return;
  }
  double full[6];
  GetFullMatrix(full);
  const KSDoubleMatrix matrix = AsMatrix(full);
  KSDoubleRect moved;
  KSDoubleMatrixTransformRect(&moved, &matrix, &rect);
  SetCachedBBox(KSDoubleRectToFixed(moved));
}

void _t_PDEForm::GetBBox(KSFixedRect* box) {
  Require(box != nullptr);
  // Matrix and BBox sit in a dictionary that can be edited without passing through this class, so
  // the box is worked out again on each request.
  ComputeBBox();
  _t_PDEElement::GetBBox(box);
}

void _t_PDEForm::SetMatrix(const double matrix[6]) {
  Require(matrix != nullptr);
  _t_PDEGraphicElement::SetMatrix(matrix);
  ComputeBBox();
}

void _t_PDEForm::SetCosObj(CosObj obj, bool follow) {
  _t_PDECosElement::SetCosObj(obj, follow);
  content_ = nullptr;
  NoteContentEdit();
}

bool _t_PDEForm::EnumResources(ResourceProc proc, void* client_data) {
  return _t_PDEGraphicElement::EnumResources(proc, client_data) && proc(this, this, client_data);
}

Ref<_t_PDEElement> _t_PDEForm::Copy(uint32_t flags) {
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  // The copy starts on a null stream and takes its graphic part from this element below. Content
  // already read is not carried over.
  auto copy = MakeRef<_t_PDEForm>(kCosNullObj, nullptr, identity, made_by_reader_, nullptr, 0.0);
  copy->CopyGraphicPart(*this, flags);
  copy->fallback_resources_ = fallback_resources_;
  copy->outer_resources_ = outer_resources_;
  copy->text_state_ = text_state_;
  copy->font_ = font_;
  copy->inherits_font_ = inherits_font_;
  copy->inherits_leading_ = inherits_leading_;
  copy->flags_ = flags_;
  return copy;
}

Ref<_t_PDEForm> _t_PDEForm::Clone(bool share_referred) const {
  const CosValue stream = const_cast<_t_PDEForm*>(this)->GetCosObjValue();
  Require(stream.IsStream());
  const CosObj copy = CosObjCopy(stream, stream.Doc(), !share_referred);
  const CosObj resources = fallback_resources_;
  // Only the element's matrix is passed on: the copied dictionary still holds the form's Matrix,
  // and the full matrix would apply that twice. The fallback resources are kept only if the copied
  // stream has no Resources.
  return MakeRef<_t_PDEForm>(copy, &resources, const_cast<_t_PDEForm*>(this)->GetMatrix(), false,
                             nullptr, 0.0);
}

void _t_PDEForm::SetFlagsChecked(uint32_t flags) {
  // 0x12 and 0x812 pass, while 0x13 fails on bit 0 and 0x10 on bit 1. A refused value leaves the
  // old flags in place.
  Require((flags & 1) == 0 && (flags & 2) != 0);
  flags_ = flags;
}

bool _t_PDEForm::HasXGroup() const { return Dict().Has(atoms::Group); }

Ref<_t_PDEXGroup> _t_PDEForm::AcquireXGroup() const {
  const CosValue group = Dict().Get(atoms::Group);
  if (group.IsNull()) return nullptr;
  const Ref<_t_PDEObject> made = PDEFindOrMake<_t_PDEXGroup>(group);
  // The lookup may return an object that already exists for this dictionary, so its type is
  // checked before the cast.
  Require(made->GetType() == kPDEXGroup, kErrPDEWrongType);
  return Ref(static_cast<_t_PDEXGroup*>(made.get()));
}

void _t_PDEForm::SetXGroup(_t_PDEXGroup& group) {
  const CosDict dict = Dict();
  Require(static_cast<bool>(dict));
  CosValue value = group.GetCosObjValue();
  // A dictionary can refer only to objects of its own document, so a group from elsewhere is
  // copied first.
  if (value.Doc() != dict.Doc()) {
    value = PDECosCopyRecursive(dict.Doc(), value, false);
  }
  dict.Put(atoms::Group, value);
  content_ = nullptr;
  NoteContentEdit();
}

// --- PostScript XObjects ---

_t_PDEPS::_t_PDEPS(CosObj stream) { _t_PDECosElement::SetCosObj(stream, true); }

bool _t_PDEPS::EnumResources(ResourceProc proc, void* client_data) {
  return _t_PDEGraphicElement::EnumResources(proc, client_data) && proc(this, this, client_data);
}

// --- Creation ---

namespace zolf {

Ref<_t_PDEForm> PDEFormCreate(const CosObj* stream, const CosObj* resources,
                              const double matrix[6]) {
  Require(stream != nullptr && matrix != nullptr);
  const CosValue form(*stream);
  const CosDict dict = form.AsDict();
  Require(static_cast<bool>(dict));
  if (resources && !CosValue(*resources).IsNull() && !dict.Has(atoms::Resources)) {
    CosValue given(*resources);
    // Resources of another document would name objects that the form's document lacks.
    Require(PDECosObjGetDocNoRaise(given) == nullptr || given.Doc() == form.Doc());
    // A direct object can have only one container, so direct resources are copied, while indirect
    // ones are put in as a reference.
    if (!given.IsIndirect()) given = PDECosCopyDirectParts(form.Doc(), given, false);
    dict.Put(atoms::Resources, given);
  }
  return MakeRef<_t_PDEForm>(*stream, nullptr, matrix, false, nullptr, 0.0);
}

}  // namespace zolf
