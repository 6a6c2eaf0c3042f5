// What can be asked of any object, and of XObjects and forms.

#include "render/objects/graphic.h"

#include <algorithm>

#include "cos/objects/utilities.h"
#include "render/objects/color_family.h"
#include "render/page/conversions.h"
#include "runtime/atoms.h"
#include "values/geometry/fixed_geometry.h"

using namespace zolf;

namespace zolf {
namespace {

// Callers pass the size of the record they were built with, so a change of its layout must not go
// unnoticed.
static_assert(sizeof(PDGraphicState) == 132);

// Forms pass through here as well, so each function on an XObject or a form raises for an object
// of another kind.
CosStream XObjectOf(PDXObject xobject) { return Checked(xobject, GraphicKind::kXObject).dict; }

// Returns the family.
KSAtom DescribeColor(const PaintState& side, std::span<KSFixed> values) {
  // A pattern leaves the values as they were; the family alone tells the caller that they mean
  // nothing.
  if (side.is_pattern_space) return atoms::Pattern;
  if (!side.color.space) return atoms::DeviceGray;
  const std::span<const float> color = side.color.values();
  // Components beyond the room in the record are dropped. With room for four, a colour of six
  // gives its first four, and nothing in the values shows the cut.
  std::transform(color.begin(), color.begin() + std::min(color.size(), values.size()),
                 values.begin(), KSDoubleToFixed);
  return FamilyName(*side.color.space);
}

// dashCount is the full number of dashes, but at most kPDGraphicMostDashes of them are copied. A
// reader of the record must stop at the smaller of the two.
PDGraphicState Describe(const IEGStateRec& state) {
  const vexel::StrokeStyle& line = state.line;
  PDGraphicState record{.ctm = ToFixedMatrix(state.ctm),
                        .flatness = KSDoubleToFixed(state.flatness),
                        .lineCap = static_cast<int32_t>(line.cap),
                        .dashPhase = KSDoubleToFixed(line.dash_phase),
                        .dashCount = static_cast<int32_t>(line.dashes.size()),
                        .lineJoin = static_cast<int32_t>(line.join),
                        .lineWidth = KSDoubleToFixed(line.width),
                        .miterLimit = KSDoubleToFixed(line.miter_limit)};
  record.fillColorSpace = DescribeColor(state.fill, record.fillColor);
  record.strokeColorSpace = DescribeColor(state.stroke, record.strokeColor);
  std::transform(line.dashes.begin(),
                 line.dashes.begin() + std::min<int32_t>(record.dashCount, kPDGraphicMostDashes),
                 record.dashes, KSDoubleToFixed);
  return record;
}

// An image fills the unit square of its own space, so its matrix alone gives the box: a scale of
// 200 by 100 moved by 50, 50 gives 50, 50 to 250, 150. Other objects map the bounds of their
// shape, and a missing or empty shape stays empty without being mapped.
vexel::Rect BoundsOf(const _t_PDGraphic& graphic) {
  if (graphic.image) return graphic.state.ctm.MapRect(vexel::Rect::Unit());
  const vexel::Rect bounds = graphic.shape ? graphic.shape->Bounds() : vexel::Rect::Nothing();
  return bounds.IsNothing() ? bounds : graphic.state.ctm.MapRect(bounds);
}

}  // namespace
}  // namespace zolf

void PDGraphicGetBBox(PDGraphic graphic, KSFixedRect* box) {
  Guard([&] {
    Require(graphic && box);
    *box = ToFixedRect(BoundsOf(*graphic));
  });
}

void PDGraphicGetCurrentMatrix(PDGraphic graphic, KSFixedMatrix* matrix) {
  Guard([&] {
    Require(graphic && matrix);
    *matrix = ToFixedMatrix(graphic->state.ctm);
  });
}

void PDGraphicGetState(PDGraphic graphic, PDGraphicState* state, int32_t size) {
  Guard([&] {
    // A larger record is accepted and only its first part is written; a smaller one is refused
    // before anything is written.
    Require(graphic && state && size >= int32_t{sizeof *state});
    *state = Describe(graphic->state);
  });
}

CosObj PDCharProcGetCosObj(PDCharProc glyph) {
  return Guard([&] { return Checked(glyph, GraphicKind::kCharProc).dict.handle(); });
}

KSAtom PDXObjectGetSubtype(PDXObject xobject) {
  // A missing subtype gives the null atom and no error.
  return Guard([&] { return XObjectOf(xobject).FindName(atoms::Subtype).value_or(KSAtomNull); });
}

CosObj PDXObjectGetCosObj(PDXObject xobject) {
  return Guard([&] { return XObjectOf(xobject).handle(); });
}

int32_t PDXObjectGetDataLength(PDXObject xobject) {
  // This is the entry in the dictionary, which counts the bytes as stored in the file, with the
  // filters applied.
  return Guard([&] { return CosIntegerValue(XObjectOf(xobject).Get(atoms::Length)); });
}

void PDXObjectGetData(PDXObject xobject, PDGetDataProc proc, void* client_data) {
  Guard([&] {
    constexpr size_t kChunkBytes = 1024;
    Require(proc);
    const Bytes data = XObjectOf(xobject).ReadAll();
    // All data is read before the first call, so a read that raises passes nothing on. 2500 bytes
    // arrive as 1024, 1024 and 452, and empty data makes no call. The chunks point into a local
    // buffer and hold only during the call.
    for (size_t start = 0; start < data.size(); start += kChunkBytes) {
      const std::string_view chunk = AsChars(data).substr(start, kChunkBytes);
      proc(chunk.data(), static_cast<uint32_t>(chunk.size()), client_data);
    }
  });
}

void PDXObjectEnumFilters(PDXObject xobject, PDXObjectFilterEnumProc proc, void* client_data) {
  Guard([&] {
    Require(proc);
    const CosValue filter = XObjectOf(xobject).Get(atoms::Filter);
    // The dictionary can be used directly here because the line before has checked the object's
    // kind.
    const CosValue params = xobject->dict.Get(atoms::DecodeParms);
    const auto report = [&](CosValue name, CosValue its_params) {
      return proc(CosNameObjGetString(name).data(), its_params, client_data);
    };
    // A single name comes with the parameters as they stand. In an array, each filter gets the
    // parameters at its own index, in the order in which decoding applies them, until the callback
    // returns false.
    if (filter.IsName()) report(filter, params);
    const CosArray filters = filter;
    for (int32_t i = 0; i < filters.size(); ++i) {
      if (!report(filters[i], CosArray(params)[i])) return;
    }
  });
}

void PDFormGetBBox(PDForm form, KSFixedRect* box) {
  Guard([&] {
    Require(box);
    CosDictGetRect(XObjectOf(form).Attributes(), atoms::BBox, box);
  });
}

void PDFormGetMatrix(PDForm form, KSFixedMatrix* matrix) {
  Guard([&] {
    Require(matrix);
    // Without a usable matrix the caller gets the identity, the default for a form, so the output
    // is set in either case.
    if (!CosDictGetFixedMatrix(XObjectOf(form).Attributes(), atoms::Matrix, matrix)) {
      *matrix = kFixedIdentity;
    }
  });
}

int32_t PDFormGetFormType(PDForm form) {
  // The entry is optional, and 1 is the only form type that the PDF standard defines.
  return Guard([&] { return XObjectOf(form).FindInt(atoms::FormType).value_or(1); });
}

CosObj PDFormGetXUIDCosObj(PDForm form) {
  return Guard([&] { return XObjectOf(form).Get(atoms::XUID).handle(); });
}
