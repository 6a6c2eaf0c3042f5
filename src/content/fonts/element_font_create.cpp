// Element fonts from system fonts: the flags a creation works under, the dictionaries written for
// a simple or a Type 0 font, and the binding of the new font to its face.
#include "content/fonts/element_font_create.h"

#include <algorithm>
#include <string_view>

#include "content/fonts/standard14.h"
#include "content/model/document_record.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"
#include "values/encoding/pdf_text.h"
#include "zolf/document.h"

using namespace zolf;

namespace {

constexpr uint32_t kFlagSymbolic = 4;
constexpr uint32_t kFlagNonsymbolic = 32;

constexpr uint32_t kMapEmbedded = 0x40040001;
constexpr uint32_t kMapSubset = 0x40040003;
constexpr uint32_t kMapSubsetNoPrivateUse = 0x40040803;

CosDoc ScratchCosDoc() { return PDDocGetCosDoc(PDEGetGlobals().ScratchDoc()); }

CosObj Name(CosDoc doc, KSAtom name) { return CosNewName(doc, false, name); }
CosObj Name(CosDoc doc, const char* name) { return CosNewName(doc, false, Intern(name)); }

CosObj String(CosDoc doc, std::string_view text) {
  return CosNewString(doc, false, text.data(), static_cast<uint32_t>(text.size()));
}

// The flags the caller's bits stand for.
uint32_t EffectiveFlags(uint32_t flags) {
  if (flags & kPDEFontCreateSubset) flags |= kPDEFontCreateEmbedded;
  if (flags & kPDEFontCreateIdentity) flags |= kPDEFontCreateEmbedded | kPDEFontCreateSubset;
  if (flags & kPDEFontCreateOpenType) flags |= kPDEFontCreateEmbedded;
  return flags;
}

uint32_t MapFlags(uint32_t create, uint32_t font_type) {
  uint32_t map = kPDEFontNoSysEncoding;
  if (create & kPDEFontCreateEmbedded) {
    // A composite face has no program of its own to embed.
    Require(font_type != 4, kErrBadParameter);
    map = kMapEmbedded;
    if (create & kPDEFontCreateSubset) {
      map = create & kPDEFontNoPrivateUseUnicode ? kMapSubsetNoPrivateUse : kMapSubset;
    }
    map |= create & kPDEFontCodesAreGlyphIDs;
    if ((create & kPDEFontEmbedOpenType) && font_type >= 5 && font_type <= 7) {
      map |= kPDEFontEmbedOpenType;
    }
    map |= create & (kPDEFontAllGlyphs | kPDEFontCIDSetOfAllGlyphs);
  }
  if (create & kPDEFontCreateToUnicode) map |= kPDEFontCreateNeedToUnicode;
  map |= create & kPDEFontWidthsOfAllGlyphs;
  map |= kPDEFontCreateNeedWidths;
  map |= create & (kPDEFontWidthsOfUsedCodes | 0x1000);
  return map;
}

KSAtom SimpleSubtype(uint32_t technology) {
  switch (technology) {
    case 0:
      return atoms::Type1;
    case 1:
      return atoms::TrueType;
    case kMMType1Technology:
      return Intern("MMType1");
    default:
      // Bitmap, CID-keyed and Type 3 faces have no single-byte form.
      KSAssertFailed(__FILE__, __LINE__, "a face with a single-byte form");
      Raise(kErrBadParameter);
  }
}

KSAtom CIDSubtype(uint32_t technology) {
  if (technology == 1) return atoms::CIDFontType2;
  if (technology == 4) KSAssertFailed(__FILE__, __LINE__, "no composite descendant");
  return atoms::CIDFontType0;
}

// The registry, ordering and supplement of a Type 0 font, as strings and an integer.
CosObj CIDSystemInfo(CosDoc doc, _t_PDSysFont& font, const _t_PDSysEncoding& encoding,
                     KSAtom cid_subtype) {
  CharCollection chosen = encoding.collection();
  const SysFontCharAttrs& own = font.CharAttrs();
  const bool identity_ordering =
      chosen.ordering != KSAtomNull && AtomName(chosen.ordering) == "Identity";
  if (identity_ordering && cid_subtype == atoms::CIDFontType0 && own.ordering != KSAtomNull) {
    chosen = {own.registry, own.ordering, own.supplement};
  }
  const CosObj info = CosNewDict(doc, true, 3);
  if (chosen.ordering == KSAtomNull) {
    CosDictPut(info, atoms::Registry, String(doc, format_names::kRegistry));
    CosDictPut(info, atoms::Ordering, String(doc, "Identity"));
    CosDictPut(info, atoms::Supplement, CosNewInteger(doc, false, 0));
    return info;
  }
  const std::string_view registry =
      chosen.registry == KSAtomNull ? std::string_view() : AtomName(chosen.registry);
  CosDictPut(info, atoms::Registry, String(doc, registry));
  CosDictPut(info, atoms::Ordering, String(doc, AtomName(chosen.ordering)));
  CosDictPut(info, atoms::Supplement, CosNewInteger(doc, false, chosen.supplement));
  return info;
}

// Family, weight and stretch where the descriptor lacks them.
void AddStyle(CosDoc doc, CosObj descriptor, const Face& face) {
  const FaceInfo& info = face.info();
  if (!CosDictKnown(descriptor, atoms::FontFamily)) {
    // FreeType's family name is ASCII only; the name records keep the family as it is spelled.
    if (const U16String family = face.UnicodeFamilyName(); !family.empty()) {
      CosDictPut(descriptor, atoms::FontFamily, String(doc, EncodePdfText(family)));
    } else if (!info.names.family.empty()) {
      CosDictPut(descriptor, atoms::FontFamily, String(doc, info.names.family));
    }
  }
  static constexpr const char* kStretches[] = {"UltraCondensed", "ExtraCondensed", "Condensed",
                                               "SemiCondensed",  "Normal",         "SemiExpanded",
                                               "Expanded",       "ExtraExpanded",  "UltraExpanded"};
  if (!CosDictKnown(descriptor, atoms::FontStretch) && info.width_class >= 1 &&
      info.width_class <= 9) {
    CosDictPut(descriptor, atoms::FontStretch, Name(doc, kStretches[info.width_class - 1]));
  }
  if (!CosDictKnown(descriptor, atoms::FontWeight) && info.weight >= 100 && info.weight <= 900) {
    CosDictPut(descriptor, atoms::FontWeight, CosNewInteger(doc, false, info.weight));
  }
}

void MakeInstances(_t_PDEFont& font, _t_PDSysFont& sys_font) {
  font.gx_font_inst = std::make_unique<GXFontInstance>(sys_font.font, font.gx_encoding);
  font.gx_font_inst_h.reset();
  if (font.IsVertical()) {
    font.gx_font_inst_h = std::make_unique<GXFontInstance>(sys_font.font, font.gx_encoding);
  }
  // Vertical forms come from a TrueType program's "vert" feature.
  const Face* face = sys_font.face();
  font.vert_subst =
      font.IsVertical() && sys_font.technology == 1 && face && face->HasVerticalForms();
}

// One font for each component of a composite face, in order. A component reads the
// composite's codes whenever it can, so that the runs of each component show the bytes that were
// given; else it takes its own encoding.
Vector<Ref<_t_PDEFont>> MakeComponentFonts(_t_PDSysFont& font, _t_PDSysEncoding& encoding,
                                           uint32_t create, CosDoc doc) {
  Require(!font.components.empty(), kErrBadParameter);
  Vector<Ref<_t_PDEFont>> fonts;
  for (const _t_PDSysFont::Component& component : font.components) {
    const Ref<_t_PDSysFont> record = CreateSysFontFromGXFont(component.font, KSAtomNull);
    Require(record != nullptr, kErrBadParameter);
    if (encoding.IsIdentity() ||
        SysFontCreateFlags(*record, encoding, create) != kSysFontUnusable) {
      fonts.push_back(
          PDEFontCreateFromSysFontAndEncodingInDoc(*record, encoding, KSAtomNull, create, doc));
    } else {
      fonts.push_back(PDEFontCreateFromSysFontExInDoc(*record, create | kPDEFontCreateDeferWidths,
                                                      KSAtomNull, nullptr, doc));
    }
  }
  return fonts;
}

}  // namespace

namespace zolf {

Ref<_t_PDEFont> PDEFontCreateFromSysFontAndEncodingInDoc(_t_PDSysFont& font,
                                                         _t_PDSysEncoding& encoding, KSAtom name,
                                                         uint32_t flags, CosDoc doc) {
  if (!doc) doc = ScratchCosDoc();
  if (name == KSAtomNull) name = font.pdf_name;
  Require(name != KSAtomNull && !AtomName(name).empty(), kErrBadParameter);
  const PDEFontAttrs attrs = font.Attrs();
  const uint32_t effective = EffectiveFlags(flags);
  Require(!((effective & kPDEFontCreateEmbedded) && (effective & kPDEFontCreateNotEmbedded)),
          kErrBadParameter);
  Require(!(flags & kPDEFontCreateGlyphIDs) || encoding.IsIdentity(), kErrBadParameter);
  const uint32_t create = SysFontCreateFlags(font, encoding, effective);
  Require(create != kSysFontUnusable, kErrBadParameter);
  uint32_t map = MapFlags(create, SysFontLibraryType(font));

  const uint32_t technology = font.technology;
  const bool type0 = encoding.IsMultiByte() || (create & kPDEFontCreateIdentity);
  const bool composite = type0 && technology == 4;
  const KSAtom subtype = composite ? Intern("TreskFont")
                         : type0   ? atoms::Type0
                                   : SimpleSubtype(technology);

  const CosObj dict = CosNewDict(doc, true, 8);
  CosDictPut(dict, atoms::Type, Name(doc, atoms::Font));
  CosDictPut(dict, atoms::BaseFont, Name(doc, name));
  const bool base14 =
      !composite && IsStandard14Name(font.pdf_name) && !(map & kPDEFontCreateEmbedded);
  CosDictPut(dict, atoms::Subtype, Name(doc, base14 ? atoms::Type1 : subtype));
  Vector<Ref<_t_PDEFont>> components;
  if (composite) components = MakeComponentFonts(font, encoding, create, doc);
  // The font writes in the encoding's mode, or vertically when the face is a vertical one.
  uint16_t wmode = encoding.wmode();
  if (wmode == 0 && attrs.wMode != 0) wmode = 1;
  if (create & kPDEFontCreateIdentity) {
    // Identity codes keep the font's writing mode, so vertical text stays vertical.
    CosDictPut(dict, atoms::Encoding, Name(doc, wmode != 0 ? "Identity-V" : "Identity-H"));
  } else if (CosObj cos_encoding = encoding.MakeCosEncoding(doc);
             !CosObjEqual(cos_encoding, kCosNullObj)) {
    // An encoding that names the horizontal identity CMap (a code page without a sub-encoding
    // does) still gives identity codes: a vertical font writes them with the vertical one.
    if (wmode != 0 && CosObjGetType(cos_encoding) == kCosName &&
        CosNameValue(cos_encoding) == atoms::Identity_H) {
      cos_encoding = Name(doc, "Identity-V");
    }
    CosDictPut(dict, atoms::Encoding, cos_encoding);
  }

  CosObj descriptor = kCosNullObj;
  if (!base14 && !composite) {
    descriptor = font.MakeDescriptor(doc, name);
    if (!type0) {
      CosDictPut(dict, atoms::FontDescriptor, descriptor);
    } else {
      if (map & kPDEFontCreateEmbedded) {
        const int32_t descriptor_flags = CosIntegerValue(CosDictGet(descriptor, atoms::Flags));
        CosDictPut(
            descriptor, atoms::Flags,
            CosNewInteger(doc, false, (descriptor_flags & ~kFlagNonsymbolic) | kFlagSymbolic));
      }
      const KSAtom cid_subtype = CIDSubtype(technology);
      const CosObj cid_font = CosNewDict(doc, true, 8);
      CosDictPut(cid_font, atoms::Type, Name(doc, atoms::Font));
      CosDictPut(cid_font, atoms::Subtype, Name(doc, cid_subtype));
      CosDictPut(cid_font, atoms::BaseFont, Name(doc, name));
      const CosObj descendants = CosNewArray(doc, true, 1);
      CosArrayPut(descendants, 0, cid_font);
      CosDictPut(cid_font, atoms::CIDSystemInfo, CIDSystemInfo(doc, font, encoding, cid_subtype));
      CosDictPut(cid_font, atoms::FontDescriptor, descriptor);
      CosDictPut(dict, atoms::DescendantFonts, descendants);
    }
  }

  Ref<_t_PDEFont> result = _t_PDEFont::FindOrCreate(dict, map);
  result->sys_font = Ref<_t_PDEObject>(&font);
  result->SetSysEncoding(Ref(&encoding));
  result->gx_encoding = encoding.MakeGXEncoding(font.face(), font.document_program);
  result->SetWMode(wmode);
  // Variable and multiple-master faces are drawn at the instance the set holds.
  MakeInstances(*result, font);

  if (composite) result->SetComponentFonts(std::move(components));
  if (!type0) {
    if ((map & kPDEFontCreateNeedEmbed) && !(map & kPDEFontCreateSubsetMap)) {
      PDEFontEmbedNowIn(*result, doc, false);
    }
    if ((map & kPDEFontCreateNeedWidths) && !(map & kPDEFontWidthsOfUsedCodes)) {
      if (base14) {
        map &= ~kPDEFontCreateNeedWidths;
        result->SetMapFlags(result->map_flags() & ~kPDEFontCreateNeedWidths);
      } else {
        PDEFontCreateWidthsNowIn(*result, doc);
      }
    }
    if (result->map_flags() & kPDEFontCreateNeedToUnicode)
      PDEFontCreateToUnicodeNowIn(*result, doc);
  }
  if (!CosObjEqual(descriptor, kCosNullObj) && font.face()) AddStyle(doc, descriptor, *font.face());
  result->CommitCreateFlags();
  return result;
}

Ref<_t_PDEFont> PDEFontCreateFromSysFontExInDoc(_t_PDSysFont& font, uint32_t flags, KSAtom name,
                                                const KSFixed* design_vector, CosDoc doc) {
  if (!doc) doc = ScratchCosDoc();
  // A multiple-master or variable face is made at the caller's instance, or at its default one.
  Ref<_t_PDSysFont> instance;
  if (font.HasDesignAxes()) {
    Vector<float> design;
    if (design_vector) {
      const size_t axes = std::min<size_t>(font.face()->info().design_axes, 32);
      for (size_t i = 0; i < axes; ++i) design.push_back(KSFixedToFloat(design_vector[i]));
    }
    instance = font.MakeInstance(name, std::span<const float>(design.data(), design.size()));
  }
  _t_PDSysFont& chosen = instance ? *instance : font;
  const PDEFontAttrs attrs = chosen.Attrs();
  Ref<_t_PDSysEncoding> encoding;
  if (flags & (kPDEFontCreateIdentity | kPDEFontCreateGlyphIDs)) {
    encoding = _t_PDSysEncoding::FromCMapName(Intern(attrs.wMode ? "Identity-V" : "Identity-H"));
  } else if (attrs.type == atoms::Type0 ||
             (attrs.type != KSAtomNull && AtomName(attrs.type) == "TreskFont")) {
    encoding = _t_PDSysEncoding::FromCMapName(chosen.CharAttrs().encoding);
  } else if (chosen.Metrics().flags & kFlagNonsymbolic) {
    encoding = _t_PDSysEncoding::FromBaseName(Intern("WinAnsiEncoding"), nullptr);
  }
  if (!encoding) encoding = _t_PDSysEncoding::FromBaseName(KSAtomNull, nullptr);
  Ref<_t_PDEFont> result =
      PDEFontCreateFromSysFontAndEncodingInDoc(chosen, *encoding, name, flags, doc);
  // A new font has shown nothing: its widths stay owed until it has, unless it covers every glyph.
  if (result->IsType0() && !(flags & kPDEFontCreateDeferWidths) &&
      PDEFontHasCIDWidthsToMeasure(*result, doc)) {
    PDEFontCreateWidthsNowIn(*result, doc);
  }
  return result;
}

}  // namespace zolf
