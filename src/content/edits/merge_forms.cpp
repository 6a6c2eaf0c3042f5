// Merging forms: each form's content is taken apart into elements, moved into the merged form's
// space, clipped to the form's own box and appended to one content, written as a new form.
#include "content/edits/merge_forms.h"

#include "content/model/clip.h"
#include "content/model/content.h"
#include "content/model/graphic_element.h"
#include "content/model/path.h"
#include "content/model/text.h"
#include "content/reader/parse_content.h"
#include "content/writer/content_writer.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/double_geometry.h"

namespace zolf {
namespace {

// Where Insert puts an element before the first.
constexpr int32_t kBeforeFirst = -1;

// The walk over one form's elements.
struct FormPlacement {
  KSDoubleMatrix matrix;                                // the form's Matrix, then the entry's
  HashSet<const _t_PDEElement*> moved_clips;            // clip members moved already
  HashMap<const _t_PDEClip*, Ref<_t_PDEClip>> clipped;  // each clip with the box put first
  Ref<_t_PDEPath> box;
};

// Types positioned by the element matrix. Text is left out because its runs carry their own
// matrices, and containers and groups because their children are moved one by one. A type in none
// of these sets is neither moved nor clipped, yet AppendForm still appends it.
bool IsPlaced(PDEType type) {
  switch (type) {
    case kPDEPath:
    case kPDEImage:
    case kPDEForm:
    case kPDEXObject:
    case kPDEShading:
      return true;
    default:
      return false;
  }
}

bool HasInnerContent(PDEType type) { return type == kPDEContainer || type == kPDEGroup; }

// Concat takes the matrix to apply last as its first operand, hence the swapped arguments. Scaling
// by 2 and then shifting by 10 takes x = 3 to 16; the other order would give 26.
KSDoubleMatrix Then(const KSDoubleMatrix& first, const KSDoubleMatrix& second) {
  KSDoubleMatrix result;
  KSDoubleMatrixConcat(&result, &second, &first);
  return result;
}

void Move(FormPlacement& placement, _t_PDEElement& element);

void MoveContent(FormPlacement& placement, _t_PDEElement& element) {
  const Ref<_t_PDEContent> inner = element.GetContent();
  if (!inner) return;
  const ContentDepth depth;
  for (int32_t index = 0; index < inner->size(); ++index) {
    if (_t_PDEElement* child = inner->Get(index)) Move(placement, *child);
  }
}

// Recurses through MoveContent for nested content and through the clip for its members, changing
// the elements in place, so calling it twice on one element would apply the placement twice.
void Move(FormPlacement& placement, _t_PDEElement& element) {
  const PDEType type = element.GetType();
  if (HasInnerContent(type)) return MoveContent(placement, element);
  if (type == kPDEText) {
    auto& text = static_cast<_t_PDEText&>(element);
    for (int32_t run = 0; run < text.num_runs(); ++run) {
      _t_PDETextItem& item = text.Run(run);
      item.SetTextMatrix(Then(item.GetTextMatrixAt(0), placement.matrix));
    }
    // The cached box was worked out from the old run positions, so it is dropped once the runs
    // have moved.
    text.SetCachedBBox(kEmptyBox);
  } else if (IsPlaced(type)) {
    const double* own = element.GetMatrix();
    const KSDoubleMatrix moved =
        Then({own[0], own[1], own[2], own[3], own[4], own[5]}, placement.matrix);
    const double values[6] = {moved.a, moved.b, moved.c, moved.d, moved.h, moved.v};
    PDEElementSetMatrixDouble(&element, values);
  } else {
    return;
  }
  // Members of a clip that several elements share are moved once.
  if (_t_PDEClip* clip = element.clip()) {
    for (int32_t index = 0; index < clip->size(); ++index) {
      _t_PDEElement* member = clip->Get(index);
      // Inserting before the call also stops a member from being entered again through its own
      // clip. Without the set, a path shared by two elements under a shift of 10 would end up 20
      // away.
      if (member && placement.moved_clips.insert(member).second) Move(placement, *member);
    }
  }
}

// The form's box goes first into a copy of the element's clip; elements that shared a clip
// share its copy.
void AddBox(FormPlacement& placement, _t_PDEElement& element) {
  const PDEType type = element.GetType();
  if (HasInnerContent(type)) {
    const Ref<_t_PDEContent> inner = element.GetContent();
    if (!inner) return;
    const ContentDepth depth;
    for (int32_t index = 0; index < inner->size(); ++index) {
      if (_t_PDEElement* child = inner->Get(index)) AddBox(placement, *child);
    }
    return;
  }
  if (type != kPDEText && !IsPlaced(type)) return;
  _t_PDEClip* old = element.clip();
  // The key may be null: all elements of the form that have no clip then share one new clip that
  // holds just the box.
  Ref<_t_PDEClip>& clipped = placement.clipped[old];
  if (!clipped) {
    // The old clip itself stays without the box. Elements not yet visited may still refer to it,
    // and Move would otherwise transform the box along with the other members.
    clipped = old ? old->Copy(false) : MakeRef<_t_PDEClip>();
    clipped->Insert(kBeforeFirst, placement.box.get());
  }
  element.SetClip(clipped.get());
}

// Each path returns a value or raises, so AppendForm dereferences the result unchecked. A missing
// Matrix means identity; one that is not six numbers raises and ends the whole merge.
std::optional<KSDoubleMatrix> ReadMatrix(CosDict form) {
  const CosValue value = form.Get(atoms::Matrix);
  if (value.IsNull()) return kDoubleIdentity;
  double m[6];
  const CosArray array = value.AsArray();
  if (!array || array.size() != 6 || !array.ReadNumbers(m)) Raise(kErrInvalidObject);
  return KSDoubleMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
}

// The corners may come in either order: [100 50 0 0] gives left 0, top 50, right 100, bottom 0, so
// BoxPath gets no negative width or height. A missing BBox gives a box of zero size, while a
// malformed one raises.
KSDoubleRect ReadBBox(CosDict form) {
  const CosValue value = form.Get(atoms::BBox);
  if (value.IsNull()) return {0, 0, 0, 0};
  double r[4];
  const CosArray array = value.AsArray();
  if (!array || array.size() != 4 || !array.ReadNumbers(r)) Raise(kErrInvalidObject);
  return {std::min(r[0], r[2]), std::max(r[1], r[3]), std::max(r[0], r[2]), std::min(r[1], r[3])};
}

// Segment data is the operator followed by x, y, width and height, so a box from (20, 30) to (120,
// 80) is stored as 20, 30, 100, 50.
Ref<_t_PDEPath> BoxPath(const KSDoubleRect& box) {
  Ref<_t_PDEPath> path = MakeRef<_t_PDEPath>();
  path->AppendFloat(static_cast<float>(kPDERect));
  path->AppendFloat(static_cast<float>(box.left));
  path->AppendFloat(static_cast<float>(box.bottom));
  path->AppendFloat(static_cast<float>(box.right - box.left));
  path->AppendFloat(static_cast<float>(box.top - box.bottom));
  path->SetPaintOp(kPDEFill);  // a clip by the nonzero rule
  return path;
}

void AppendForm(_t_PDEContent& merged, const PDMergeFormEntry& entry) {
  const CosDict form = CosValue(entry.form).AsStream();
  Require(form, kErrInvalidObject);
  const CosValue resources = form.Get(atoms::Resources);
  const CosObj resources_obj = resources.handle();
  const Ref<_t_PDEContent> content = PDEParseContent(
      entry.form, resources.IsNull() ? nullptr : &resources_obj, nullptr, kReaderDefaultTextState);
  // Kept per form, since the box and the matrix differ from one form to the next.
  FormPlacement placement;
  placement.matrix = Then(*ReadMatrix(form), KSFixedMatrixToDouble(entry.matrix));
  KSDoubleRect box = ReadBBox(form);
  // The box is taken into the merged form's space here, once. With an identity Matrix and an entry
  // that shifts by (20, 30), the BBox [0 0 100 50] becomes 20, 30, 120, 80.
  KSDoubleMatrixTransformRect(&box, &placement.matrix, &box);
  placement.box = BoxPath(box);
  for (int32_t index = 0; index < content->size(); ++index) {
    _t_PDEElement* element = content->Get(index);
    if (!element) continue;
    // Move has to come before AddBox: the box is already in the merged space, and Move transforms
    // whatever members it finds in the clip.
    Move(placement, *element);
    AddBox(placement, *element);
    merged.Insert(merged.size(), element);  // after the last
  }
}

}  // namespace

CosObj PDMergeFormXObjects(CosDoc doc, KSFixedRect bbox, const PDMergeFormEntry* first) {
  CosObj result = kCosNullObj;
  if (!first) return result;
  const Ref<_t_PDEContent> merged = MakeRef<_t_PDEContent>();
  // One form that raises abandons the merge, and nothing has been written to the document by this
  // function yet. If every entry is skipped, a form without elements is still written.
  KSErrorCode error = Try([&] {
    for (const PDMergeFormEntry* entry = first; entry; entry = entry->next) {
      if (!CosValue(entry->form).IsNull()) AppendForm(*merged, *entry);
    }
  });
  if (error != kNoError) {
    LogHandledError(error, __FILE_NAME__, __LINE__);
    return result;
  }
  error = Try([&] {
    PDEContentAttrs attrs{};
    attrs.form_bbox = bbox;
    // Identity in 16.16 fixed point, where 0x10000 is 1. The placements are already in the
    // elements, so the new form needs no matrix of its own.
    attrs.form_matrix = {0x10000, 0, 0, 0x10000, 0, 0};
    // The record has room for one filter spec, which matches the count of 1; a second filter would
    // need a larger buffer.
    alignas(PDEFilterArray) unsigned char record[sizeof(PDEFilterArray)] = {};
    auto* filters = reinterpret_cast<PDEFilterArray*>(record);
    filters->count = 1;
    filters->spec[0].decode_parms = kCosNullObj;
    filters->spec[0].encode_parms = kCosNullObj;
    filters->spec[0].name = atoms::FlateDecode;
    CosObj stream = kCosNullObj, resources = kCosNullObj;
    PDEContentToCosObjInternal(*merged, kPDEWriteForm, &attrs, doc, filters, &stream, &resources,
                               nullptr, 0);
    // The writer hands the resources back separately, so they must be attached for the stream's
    // operators to find their names.
    CosDict(stream).Put(atoms::Resources, resources);
    result = stream;
  });
  if (error == kNoError) return result;
  LogHandledError(error, __FILE_NAME__, __LINE__);
  return kCosNullObj;
}

}  // namespace zolf
