// Elements that paint a whole object at once: images (inline or Do), forms and PostScript
// XObjects, shadings; and the glyph metrics of Type 3 glyph descriptions.

#include <algorithm>

#include "content/model/color_space.h"
#include "content/model/form.h"
#include "content/model/image.h"
#include "content/model/shading_element.h"
#include "content/writer/emit_state.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

void EmitInlineEntry(EmitState& s, std::string_view key, int32_t value) {
  s.Put(key);
  s.Put(" ");
  PEStmPutInt(s.out(), value);
  s.Sep();
}

std::string_view FamilyAbbreviation(KSAtom family) {
  if (family == atoms::DeviceGray) return "G";
  if (family == atoms::DeviceRGB) return "RGB";
  if (family == atoms::DeviceCMYK) return "CMYK";
  return AtomName(family);
}

// The family of a Cos colour space: its name, or an array's first name.
KSAtom CosFamily(CosValue space) {
  if (space.IsArray()) space = CosArray(space)[0];
  return PDEColorSpaceFullFamily(space.AsName().value_or(KSAtomNull));
}

Bytes LookupTable(CosValue lookup, size_t size) {
  Bytes table;
  if (const auto text = lookup.AsString()) {
    table = Bytes(AsBytes(*text));
  } else if (lookup.IsStream()) {
    table = CosStream(lookup).ReadAll();
  }
  table.resize(size);
  return table;
}

void CopyStream(EmitState& s, Stream& from) {
  uint8_t block[4096];
  for (;;) {
    const size_t got = from.Read(MutableByteSpan(block, sizeof block));
    if (got == 0) break;
    PEStmWrite(s.out(), block, got);
  }
  RaiseIfError(from.error());
}

void EmitInlineColorSpace(EmitState& s, _t_PDEColorSpace* space, int32_t* components) {
  if (!space) {
    *components = 1;
    s.Put("/CS /G");
    s.Sep();
    return;
  }
  const CosValue cos = space->cos_obj();
  const KSAtom family = PDEColorSpaceFullFamily(space->family);
  KSAtom name = s.LookupName(*space);
  if (name == KSAtomNull && !InlineImageSpellsSpace(*space)) name = s.ResourceName(*space);
  if (name != KSAtomNull) {
    s.Put("/CS /");
    PEStmPutNameText(s.out(), name);
    *components = PDECosColorSpaceNumComps(space->cos_obj(), true);
    s.Sep();
    return;
  }
  if (family == atoms::Indexed) {
    const CosArray array = cos.AsArray();
    const CosValue base = array[1];
    // An index has 8 bits at most (ISO 32000-1, 8.6.6.3).
    const int32_t hival = std::clamp(array[2].AsInt().value_or(0), 0, 255);
    const int32_t base_components = PDECosColorSpaceNumComps(base, true);
    s.Put("/CS [/I /");
    PEStmPutNameBytes(s.out(), FamilyAbbreviation(CosFamily(base)));
    s.Put(" ");
    PEStmPutInt(s.out(), hival);
    s.Put(" ");
    s.Sep();
    const Bytes table = LookupTable(
        array[3], static_cast<size_t>(hival + 1) * static_cast<size_t>(base_components));
    PEStmPutHexString(s.out(), table);
    s.Put("]");
    *components = 1;
  } else {
    s.Put("/CS /");
    PEStmPutNameBytes(s.out(), FamilyAbbreviation(family));
    *components = PDECosColorSpaceNumComps(cos, true);
  }
  s.Sep();
}

}  // namespace

bool InlineImageSpellsSpace(const _t_PDEColorSpace& space) {
  const auto is_device = [](KSAtom f) {
    return f == atoms::DeviceGray || f == atoms::DeviceRGB || f == atoms::DeviceCMYK;
  };
  const KSAtom family = PDEColorSpaceFullFamily(space.family);
  return is_device(family) ||
         (family == atoms::Indexed && is_device(CosFamily(space.cos_obj().AsArray()[1])));
}

void EmitState::EmitImage(_t_PDEElement& element) {
  auto& image = static_cast<_t_PDEImage&>(element);
  const PDEImageAttrs& attrs = image.attrs();
  const bool is_mask = (attrs.flags & kPDEImageAttrIsMask) != 0;
  _t_PDEColorSpace* space = image.color_space();
  if (is_mask) {
    procset |= kProcImageB;
  } else {
    KSAtom family = space ? PDEColorSpaceFullFamily(space->family) : KSAtomNull;
    if (family == atoms::Indexed) {
      procset |= kProcImageI;
      family = CosFamily(space->cos_obj().AsArray()[1]);
    }
    procset |=
        (family == atoms::DeviceGray || family == atoms::CalGray) ? kProcImageB : kProcImageC;
  }
  PushQ();
  const PDEGraphicState& gs = image.gstate();
  EmitExtGState(gs);
  EmitRenderingIntent(gs);
  // A glyph with d1 is coloured where it is shown (ISO 32000-1, 9.6.5): its masks paint with that
  // colour and write none.
  if (is_mask && !uncolored_glyph) {
    const bool force = (gs.was_set & kParamFillSpace) || (is_form() && explicit_state());
    EmitColor(false, gs.fill, gs.was_set, force);
  }
  EmitMatrix(image.GetMatrix(), false);
  // An image made from data without the XObject flag is inline, as read ones are. Encoded data
  // would need a filter entry, which an inline image does not get: they go out as an XObject.
  if (image.is_xobject() || image.is_encoded()) {
    EmitXObject(element);
  } else {
    Op("BI");
    EmitInlineEntry(*this, "/W", attrs.width);
    EmitInlineEntry(*this, "/H", attrs.height);
    int32_t components = 1;
    if (is_mask) {
      Op("/IM true");
      EmitInlineEntry(*this, "/BPC", 1);
    } else {
      EmitInlineEntry(*this, "/BPC", attrs.bits_per_component);
      EmitInlineColorSpace(*this, space, &components);
    }
    if (attrs.flags & kPDEImageAttrInterpolate) Op("/I true");
    if (attrs.flags & kPDEImageAttrHasDecode) {
      Put("/D [");
      const int32_t n = std::min(2 * components, 8);
      for (int32_t i = 0; i < n; ++i) {
        PEStmPutDouble(out(), attrs.decode[i] / 65536.0, i + 1 < n ? 3 : precision);
      }
      Put("]");
      Sep();
    }
    Put("ID");
    PEStmPutLF(out());
    if (gro::PDEDataStoreRec* store = image.data_store()) {
      const StmPtr data = store->OpenStream();
      CopyStream(*this, *data);
    } else {
      const StmPtr data = image.GetDataStm(0);
      CopyStream(*this, *data);
    }
    Sep();
    Put("EI ");
  }
  PopQ();
}

void EmitState::EmitForm(_t_PDEElement& element) {
  auto& form = static_cast<_t_PDEForm&>(element);
  PushQ();
  EmitMatrix(form.GetMatrix(), false);
  EmitTextState(form.text_state(), false);
  EmitGState(form.gstate(), kPaintFill | kPaintStroke);
  EmitXObject(element);
  PopQ();
}

void EmitState::EmitXObject(_t_PDEElement& element) {
  const KSAtom name = ResourceName(element);
  if (name == KSAtomNull) KSAssertFailed(__FILE_NAME__, __LINE__, "objName != KSAtomNull");
  if (element.GetType() == kPDEForm) {
    auto& form = static_cast<_t_PDEForm&>(element);
    // A form that shows text in the font in force where it is drawn gets that font again, at
    // any size: a size of 0 is odd but the form's text still needs its font. Within a form that
    // sets no font or leading of its own, both are left to the content that draws it.
    _t_PDEFont* font = form.font();
    const bool font_is_inherited = form.inherits_font() && font == level().font &&
                                   form.text_state().font_size == level().ts.font_size;
    const bool leading_is_inherited =
        is_form() && form.inherits_leading() && form.line_offset() == level().initial_leading;
    if (font && !font_is_inherited) {
      const KSAtom font_name = ResourceName(*font);
      if (font_name == KSAtomNull) KSAssertFailed(__FILE_NAME__, __LINE__, "resName != KSAtomNull");
      if (form.text_state().font_size == 0) {
        KSAssertFailed(__FILE_NAME__, __LINE__, "textState.fontSize != 0");
      }
      PEStmPutNameSp(out(), font_name);
      PEStmPutDouble(out(), form.text_state().font_size / 65536.0, 3);
      Op("Tf");
    }
    // The form keeps the offset of T* where it is drawn; TL takes its negation.
    if (!leading_is_inherited) {
      Num(-form.line_offset());
      Op("TL");
    }
  }
  PEStmPutNameSp(out(), name);
  Op("Do");
}

void EmitState::EmitShading(_t_PDEElement& element) {
  auto& shading = static_cast<_t_PDEShading&>(element);
  PushQ();
  const KSAtom name = ResourceName(shading);
  if (name == KSAtomNull) KSAssertFailed(__FILE_NAME__, __LINE__, "objName != KSAtomNull");
  EmitGState(shading.gstate(), kPaintFill);
  EmitMatrix(shading.GetMatrix(), false);
  if (flags() & kPDEWritePlainShading) {
    PEStmPutNameSp(out(), name);
    Put("sh ");
  } else {
    Put("BX ");
    PEStmPutNameSp(out(), name);
    Put("sh EX ");
  }
  PopQ();
}

void EmitState::EmitGlyphMetrics() {
  const bool d1 = (attrs().flags & kPDEContentHasCacheDevice) != 0;
  for (int i = 0; i < (d1 ? 6 : 2); ++i) {
    PEStmPutDouble(out(), attrs().glyph_metrics[i] / 65536.0, 3);
  }
  Op(d1 ? "d1" : "d0");
}

}  // namespace zolf
