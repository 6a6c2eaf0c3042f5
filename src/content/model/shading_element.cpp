/*
 * Works out the area a shading covers and reports the resources it needs. The dictionary's BBox,
 * or else the geometry read from its type-specific arrays, is mapped through the element's matrix
 * to a fixed-point box. GetBBox stores that box and then narrows its answer by the current clip,
 * and IsAtRect tests against the narrowed one. The colour space is made from the dictionary each
 * time one is set, and resource enumeration leaves it out when it rests on a device family.
 */
#include "content/model/shading_element.h"

#include <algorithm>
#include <cstdint>

#include "content/model/clip.h"
#include "content/model/image.h"
#include "runtime/atoms.h"
#include "values/geometry/double_geometry.h"

using namespace zolf;

namespace {

// A fixed value has 16 fraction bits, so kMin is -32768 and kMax lies just under 32768.
constexpr KSFixed kFixedMin = INT32_MIN;
constexpr KSFixed kFixedMax = INT32_MAX;
constexpr double kMin = kFixedMin / 65536.0;
constexpr double kMax = kFixedMax / 65536.0;

KSDoubleMatrix AsMatrix(const double m[6]) { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }

KSFixedRect Transformed(const KSDoubleMatrix& matrix, const KSDoubleRect& rect) {
  KSDoubleRect moved;
  KSDoubleMatrixTransformRect(&moved, &matrix, &rect);
  return KSDoubleRectToFixed(moved);
}

// An entry that is no number counts as `otherwise`, so a malformed array still yields a rectangle.
double Number(CosArray array, int32_t index, double otherwise) {
  return array.Get(index).AsNumber().value_or(otherwise);
}

// The rectangle {left, top, right, bottom} that the shading's own geometry covers.
KSDoubleRect NaturalExtent(CosDict dict) {
  // This rectangle stands when the type is unknown or the array that its case reads is missing.
  KSDoubleRect rect = {0, 65536, 65536, 0};
  switch (dict.FindInt(atoms::ShadingType).value_or(0)) {
    case 1:
      if (const CosArray domain = dict.FindArray(atoms::Domain)) {
        // Domain lists xmin, xmax, ymin, ymax, so the entries change places: [0 2 0 3] gives left
        // 0, top 3, right 2, bottom 0.
        rect = {Number(domain, 0, 0), Number(domain, 3, 0), Number(domain, 1, 0),
                Number(domain, 2, 0)};
      }
      // Matrix takes the domain into the shading's own space, so it has to be applied here, before
      // the element's matrix.
      if (const CosArray values = dict.FindArray(atoms::Matrix)) {
        double m[6] = {1, 0, 0, 1, 0, 0};
        for (int32_t i = 0; i < 6; ++i) m[i] = Number(values, i, m[i]);
        const KSDoubleMatrix matrix = AsMatrix(m);
        KSDoubleRect moved;
        KSDoubleMatrixTransformRect(&moved, &matrix, &rect);
        rect = moved;
      }
      break;
    case 2:
      if (const CosArray coords = dict.FindArray(atoms::Coords)) {
        rect = {Number(coords, 0, 0), Number(coords, 3, 0), Number(coords, 2, 0),
                Number(coords, 1, 0)};
        // An axis along one direction reaches as far as the range across it.
        if (rect.left == rect.right) rect.left = kMin, rect.right = kMax;
        // With Coords [100 50 300 50] bottom and top are both 50, so they go to kMin and kMax
        // while x stays between 100 and 300.
        if (rect.bottom == rect.top) rect.bottom = kMin, rect.top = kMax;
      }
      break;
    case 3:
      if (const CosArray coords = dict.FindArray(atoms::Coords)) {
        float c[6];
        for (int32_t i = 0; i < 6; ++i) c[i] = static_cast<float>(Number(coords, i, 0));
        // Each circle is x, y and radius, and the box encloses both: [50 50 0 50 50 40] gives left
        // 10, top 90, right 90, bottom 10.
        rect = {std::min(c[0] - c[2], c[3] - c[5]), std::max(c[1] + c[2], c[4] + c[5]),
                std::max(c[0] + c[2], c[3] + c[5]), std::min(c[1] - c[2], c[4] - c[5])};
      }
      break;
    case 4:
    case 5:
    case 6:
    case 7:
      // Decode begins with the ranges of x and y in the same order as Domain. The mesh data is not
      // read, so the box is what the coordinates may span, not what they do.
      if (const CosArray decode = dict.FindArray(atoms::Decode)) {
        rect = {Number(decode, 0, 0), Number(decode, 3, 0), Number(decode, 1, 0),
                Number(decode, 2, 0)};
      }
      break;
    default:
      break;
  }
  return rect;
}

// Whether the shading paints past its geometry, so that only a clip bounds it.
bool ReachesEverywhere(CosDict dict) {
  const int32_t type = dict.FindInt(atoms::ShadingType).value_or(0);
  if (type == 2 || type == 3) {
    const CosArray extend = dict.FindArray(atoms::Extend);
    if (extend && extend.size() == 2) {
      // Both entries must be booleans before either counts; after that one true is enough.
      const std::optional<bool> a = extend[0].AsBool();
      const std::optional<bool> b = extend[1].AsBool();
      if (a && b && (*a || *b)) return true;
    }
  }
  return dict.Has(atoms::Pattern) && !dict.Has(atoms::Shading) && dict.Has(atoms::Background);
}

// Top is the upper edge, so it takes the smaller value and bottom the larger. Boxes that do not
// meet give an inverted rectangle, with left past right or bottom past top.
KSFixedRect Intersection(const KSFixedRect& a, const KSFixedRect& b) {
  return {std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

Ref<_t_PDEColorSpace> SpaceOf(CosDict dict) {
  const CosValue space = dict.Get(atoms::ColorSpace);
  Require(space.IsName() || space.IsArray());
  return PDEColorSpaceFromCosObj(space);
}

bool IsDeviceFamily(KSAtom family) {
  return family == atoms::DeviceGray || family == atoms::DeviceRGB || family == atoms::DeviceCMYK;
}

// The family that decides whether the space is a resource: an Indexed space's base's.
KSAtom DecidingFamily(const _t_PDEColorSpace& space) {
  const KSAtom family = PDEColorSpaceFullFamily(space.family);
  if (family != atoms::Indexed) return family;
  // Entry 1 of an Indexed array is its base, either a name or an array led by its family name.
  // [/Indexed /DeviceRGB 255 ...] therefore counts as DeviceRGB.
  const CosValue base = space.cos_obj().AsArray().Get(1);
  const CosValue name = base.IsArray() ? CosArray(base).Get(0) : base;
  return PDEColorSpaceFullFamily(name.AsName().value_or(KSAtomNull));
}

}  // namespace

// The base setters are called by name, so the colour space is made once, after the dictionary is
// in place. The null check in SetMatrix is not passed through here: `matrix` must already be
// non-null.
_t_PDEShading::_t_PDEShading(CosObj shading, const double matrix[6]) {
  _t_PDECosElement::SetCosObj(shading, true);
  _t_PDEGraphicElement::SetMatrix(matrix);
  space_ = SpaceOf(CosDict(shading));
}

void _t_PDEShading::SetCosObj(CosObj obj, bool follow) {
  _t_PDECosElement::SetCosObj(obj, follow);
  space_ = SpaceOf(CosDict(obj));
}

void _t_PDEShading::SetMatrix(const double matrix[6]) {
  Require(matrix != nullptr);
  _t_PDEGraphicElement::SetMatrix(matrix);
}

KSFixedRect _t_PDEShading::CachedBox() {
  const CosDict dict(GetCosObjValue());
  const KSDoubleMatrix matrix = AsMatrix(GetMatrix());
  double bbox[4];
  // BBox is stored as left, bottom, right, top. When all four numbers can be read it decides the
  // box alone and the geometry is not looked at.
  if (dict.FindArray(atoms::BBox).ReadNumbers(bbox)) {
    return Transformed(matrix, {bbox[0], bbox[3], bbox[2], bbox[1]});
  }
  KSFixedRect box = Transformed(matrix, NaturalExtent(dict));
  if (box.left > kFixedMin && box.bottom > kFixedMin) return box;
  // The extent reached the edge of the range in one direction: whichever edges that direction
  // turns to under the matrix go to the edges of the range too.
  const KSDoubleRect direction =
      box.left > kFixedMin ? KSDoubleRect{0, 1, 0, -1} : KSDoubleRect{-1, 0, 1, 0};
  // The translation is left out because only the signs of the turned edges count. Under the
  // identity matrix {0, 1, 0, -1} stays as it is, so top goes to kFixedMax, bottom to kFixedMin,
  // and the zero left and right keep their values.
  const KSDoubleMatrix turn = {matrix.a, matrix.b, matrix.c, matrix.d, 0, 0};
  const KSFixedRect turned = Transformed(turn, direction);
  auto widen = [](KSFixed edge, KSFixed& target) {
    if (edge > 0) target = kFixedMax;
    if (edge < 0) target = kFixedMin;
  };
  widen(turned.left, box.left);
  widen(turned.top, box.top);
  widen(turned.right, box.right);
  widen(turned.bottom, box.bottom);
  return box;
}

void _t_PDEShading::GetBBox(KSFixedRect* box) {
  Require(box != nullptr);
  KSFixedRect result = CachedBox();
  // The box is stored before the clip narrows it, so the cache describes the shading alone and
  // does not depend on the clip.
  SetCachedBBox(result);
  if (_t_PDEClip* clip = this->clip()) {
    const CosDict dict(GetCosObjValue());
    // A shading that paints past its geometry starts from the whole range, and the clip's members
    // then cut that down. Without a clip the geometry's box is the answer even for such a shading.
    if (!dict.Has(atoms::BBox) && ReachesEverywhere(dict)) {
      result = {kFixedMin, kFixedMax, kFixedMax, kFixedMin};
    }
    clip->FlattenedEnum([&](_t_PDEElement* element) {
      KSFixedRect member;
      element->GetBBox(&member);
      result = Intersection(result, member);
      return true;
    });
  }
  *box = result;
}

bool _t_PDEShading::EnumResources(ResourceProc proc, void* client_data) {
  if (!_t_PDEGraphicElement::EnumResources(proc, client_data)) return false;
  // A device space is written by name and needs no resource entry. The null test matters for
  // copies, which have no space and so report only their other resources.
  if (space_ && !IsDeviceFamily(DecidingFamily(*space_)) &&
      !proc(space_.get(), this, client_data)) {
    return false;
  }
  return proc(this, this, client_data);
}

Ref<_t_PDEElement> _t_PDEShading::Copy(uint32_t flags) {
  // The copy's space is not carried over; SetCosObj on the copy makes one.
  Ref<_t_PDEShading> copy(new _t_PDEShading());
  copy->CopyGraphicPart(*this, flags);
  return copy;
}

// Goes through GetBBox, so the clip counts in the test and the cached box is renewed on the way.
bool _t_PDEShading::IsAtRect(KSFixedRect rect) {
  KSFixedRect box;
  GetBBox(&box);
  return PDEBoxMeetsRect(box, rect);
}
