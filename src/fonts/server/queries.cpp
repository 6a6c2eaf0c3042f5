/*
 * Reports what a PDF font was bound to, and hands out the bound fonts, encodings and design values
 * for printing. Queries by handle look the binding up and hold a reference while they read it,
 * answering null, none or 0 when there is no binding. Queries by PDF font either read its present
 * binding or realize the font first and then go on by handle. The name query builds on the flags
 * query, since a synthesized font is described by what it was made from and not by its own name.
 */
#include "fonts/server/queries.h"

#include <algorithm>

#include "document/text_strings.h"
#include "fonts/printing/conversion.h"
#include "fonts/server/cjk_components.h"
#include "fonts/server/font_names.h"
#include "fonts/server/platform_names.h"
#include "fonts/server/server.h"
#include "glyphs/composite_font.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

// Technologies other than these two give 0, which callers pass on as no type.
KSAtom TypeOfTechnology(FontTechnology technology) {
  if (technology == FontTechnology::kType1) return atoms::Type1;
  return technology == FontTechnology::kTrueType ? atoms::TrueType : 0;
}

KSAtom TypeOfComponent(const GXFontDict& font) {
  switch (font.technology()) {
    case FontTechnology::kCIDKeyed:
      return atoms::CIDFontType0;
    case FontTechnology::kOther:
      return font.AsType3() ? atoms::Bitmap : atoms::OCFFont;
    default:
      return TypeOfTechnology(font.technology());
  }
}

// What stands in for a font that has been synthesized.
String SynthesizedName(const GXBoundFont& binding, KSAtom& type) {
  // Limits both the recorded name, which is cut to 128 bytes, and the buffer for the system's
  // name, where the terminator takes one of them.
  constexpr size_t kLongestNameUsed = 128;
  const FontChoice& choice = binding.choice();
  if (!choice.name_used.empty()) return choice.name_used.substr(0, kLongestNameUsed);
  // The sources are tried from the most to the least specific: the name recorded by the search,
  // the font that lends its shapes, then the first component. `type` is changed in the last case
  // only.
  if (const GXFontDict* shadow = choice.font->shadow_font()) return shadow->names().full;
  if (choice.font->components().empty()) return {};

  const GXFontDict& base = *choice.font->components().front();
  type = TypeOfComponent(base);
  // A column of text is set in the vertical face of a TrueType font, whose name starts with "@".
  const CompositeFontDescription* composite = CompositeDescriptionOf(*choice.font);
  const bool vertical_face =
      base.technology() == FontTechnology::kTrueType && composite && composite->vertical;
  // The name by which the system knows the font, else the one that the list gives it. The
  // installed fonts have no system names here, and their vertical faces still take the "@".
  String name = choice.components && !choice.components->font_names.empty()
                    ? choice.components->font_names.front()
                    : base.names().postscript;
  char system_name[kLongestNameUsed];
  const PlatformFontProcs& platform = GXFntSvrGetPlatformFontProcs();
  // The procedure is null when no record is installed, and 0 means that the system has no name for
  // the font. In both cases the name chosen above stays.
  if (platform.face_name && platform.face_name(base, system_name, sizeof system_name) != 0) {
    // Cleaning also removes a leading "@", so that the one added below for a vertical face is not
    // doubled.
    name = CleanFontName(system_name);
  }
  // The suffix is cut off and rebuilt, so that a style is not named twice. "Foo,Bold" with a
  // requested italic becomes "Foo,BoldItalic", and "@Foo,BoldItalic" in a vertical face.
  const StyledName split = SplitStyleSuffix(name);
  return String(vertical_face ? "@" : "")
      .append(split.base)
      .append(StyleSuffix(split.style | choice.requested_style | choice.applied_style));
}

// The font must be bound. A binding without components counts as not drawn with others, and one
// component with the PDF font's own name is enough to say no.
bool IsDrawnWithOtherFonts(PDFont font) {
  const auto components = font->binding->font()->components();
  const auto is_own = [&](const auto& component) {
    return component->names().postscript == font->name;
  };
  return !components.empty() && std::none_of(components.begin(), components.end(), is_own);
}

}  // namespace

uint32_t GXFntSvrGetBindInfo(uint32_t handle, KSAtom subtype, KSAtom* type) {
  constexpr uint32_t kNoBinding = UINT32_MAX;
  KSAtom unwanted = 0;
  // Lets the code below write the type without testing the pointer each time.
  if (!type) type = &unwanted;
  *type = 0;
  if (handle == kNoBinding) return 0;
  // These are answered from the subtype alone, without looking at the binding, so none of the
  // other flags is reported for them.
  if (subtype == atoms::Type3 || subtype == atoms::CIDFontType0 || subtype == atoms::CIDFontType2) {
    *type = subtype;
    return subtype == atoms::Type3 ? 0u : kInfoCIDFont;
  }
  const Ref<GXBoundFont> binding = GXFntSvrLookupFont(handle);
  if (!binding) return 0;
  const GXFontDict& font = *binding->font();
  uint32_t info = 0;
  if (font.technology() == FontTechnology::kOther) {
    *type = font.AsType3() ? atoms::Bitmap : atoms::OCFFont;
  } else if (font.technology() == FontTechnology::kComposite) {
    // A composite font leaves the type at 0. Its second component is examined only if there is
    // one.
    const auto components = font.components();
    if (components.size() > 1 && components[1]->shadow_font()) info |= kInfoComponentHasShadow;
  } else {
    *type = TypeOfTechnology(font.technology());
  }
  // Synthesized hides embedded: a binding with both flags reports the first alone.
  if (binding->Has(kBindSynthesized)) {
    info |= kInfoSynthesized;
  } else if (binding->Has(kBindEmbedded)) {
    info |= kInfoEmbedded;
  }
  if (binding->Has(kBindHasEncoding)) info |= kInfoHasEncoding;
  if (binding->Has(kBindFallback)) info |= kInfoFallback;
  return info;
}

Ref<GXFontDict> GXFntSvrGetComponentFont(uint32_t handle, size_t index) {
  const Ref<GXBoundFont> binding = GXFntSvrLookupFont(handle);
  if (!binding) return nullptr;
  const auto components = binding->font()->components();
  // A font that is not composite answers to any index, while a composite one gives null beyond its
  // last component.
  if (components.empty()) return binding->font();
  return index < components.size() ? components[index] : nullptr;
}

int32_t GXFntSvrGetWritingScript(PDFont font) {
  return font && font->binding ? font->binding->font()->GetWritingScript() : kWritingScriptNone;
}

Ref<GXFontDict> GXFntSvrMakeSystemFont(uint32_t handle, PDFont font, MutableByteSpan text,
                                       uint32_t request) {
  const Ref<GXBoundFont> binding = GXFntSvrLookupFont(handle);
  if (!binding) return nullptr;
  return ConvertType1ToTT(binding->font(), binding->encoding(), text, font, request);
}

std::optional<PrintFont> GXFntSvrGetPrintFont(uint32_t handle, std::span<KSFixed> design,
                                              size_t* design_count, uint32_t request) {
  const Ref<GXBoundFont> binding = GXFntSvrLookupFont(handle);
  if (!binding) return std::nullopt;
  PrintFont print = {
      .font = ConvertType1ToTT(binding->font(), binding->encoding(), {}, nullptr, request),
      .encoding = binding->encoding()};
  // The span points into the font that `print` itself holds, so it must be taken from
  // `print.font`, which may differ from the bound font.
  print.components = print.font->components();
  const Vector<float>& values = binding->choice().design;
  if (!values.empty()) {
    // With room for two of four values, two are written and the count becomes 4, which tells the
    // caller that some were left out. For a font without design values neither output is touched.
    const size_t count = std::min(design.size(), values.size());
    std::transform(values.begin(), values.begin() + count, design.begin(), KSFloatToFixedRound);
    if (design_count) *design_count = values.size();
  }
  return print;
}

std::span<const uint32_t> GXFntSvrGetFontWarning(PDFont font) {
  if (!font || font->IsType3() || !font->binding) return {};
  const Ref<GXBoundFont> binding = GXFntSvrLookupFont(font->handle);
  return binding ? binding->pending_warnings() : std::span<const uint32_t>();
}

Ref<GXFontDict> GXFntSvrGetFontOfPDFont(PDFont font) {
  // Realizing gives the handle, and index 0 covers both cases: the font itself or the first
  // component.
  return GXFntSvrGetComponentFont(PDFontRealize(&PDFontValidate(font), false), 0);
}

GXEncoding* GXFntSvrGetFontEncoding(PDFont font) {
  // The temporary reference is leaked on purpose: it becomes the caller's, who has to release it.
  return Ref<GXEncoding>(PDFontGetBinding(&PDFontValidate(font))->encoding()).Leak();
}

KSBool GXFntSvrHasFont(PDFont font) { return GXFntSvrGetFontOfPDFont(font) != nullptr; }

KSAtom GXFntSvrGetProgramType(PDFont font) {
  const Ref<GXFontDict> bound = GXFntSvrGetFontOfPDFont(font);
  const Face* face = bound->face();
  // A font without a face and one with a Type 1 program give the same answer.
  if (!face || face->info().format == ProgramFormat::kType1) return KSAtomNull;
  if (face->info().format == ProgramFormat::kTrueType) return atoms::TrueType;
  // Whatever format is left after the tests above is reported as "CID".
  return Intern(face->info().format == ProgramFormat::kCFF ? "CFF" : "CID");
}

uint32_t GXFntSvrGetUsedFontName(PDFont font, char* name, int32_t size, KSAtom* type) {
  KSAtom used_type = 0;
  String used_name;
  uint32_t info = 0;
  if (const Ref<GXBoundFont>& binding = PDFontValidate(font).binding) {
    info = GXFntSvrGetBindInfo(font->handle, font->subtype, &used_type);
    // Without a name buffer the components are not examined, and the type stays the one from the
    // bind info or the descendant.
    if ((info & kInfoSynthesized) && name) {
      used_name = SynthesizedName(*binding, used_type);
    } else {
      // The bind info knows nothing of descendants when given a Type 0 subtype, so the type is
      // taken from the leaf.
      if (font->IsType0()) used_type = PDFontGetLeaf(font)->subtype;
      used_name = binding->choice().name_used.empty() ? font->name : binding->choice().name_used;
    }
  }
  // Reached for an unbound font too, so the caller's buffer then receives the empty name.
  CopyOut(used_name, name, size);
  if (type) *type = used_type;
  return info;
}

}  // namespace zolf

using namespace zolf;

uint32_t PDFontGetRealizedFlags(PDFont font) {
  return Guard([&]() -> uint32_t {
    if (!PDFontValidate(font).binding) return 0;
    // Missing excludes the other two: a built-in substitute is not reported as synthesized or as a
    // fallback.
    if (font->Has(kFontBuiltInSubstitute)) return kPDFontIsRealized | kPDFontIsMissing;
    // A Type 0 font is judged by the components of its binding, which is known to exist here;
    // other fonts carry a flag for it.
    const bool synthesized = font->IsType0() ? IsDrawnWithOtherFonts(font) : font->Has(kFontFauxed);
    return kPDFontIsRealized | (synthesized ? kPDFontIsSynthesized : 0) |
           (font->Has(kFontFallback) ? kPDFontUsesFallback : 0);
  });
}
